// Login: the request on the wire, every outcome of a reply, the connect
// sequence through the bridge tool, and release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "link_fixture.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(LinkTest, LoginRequestIsCompactSortedAndEndsWithLf) {
  struct Case {
    const char* password;
    const char* written;
  };
  const Case cases[] = {
      {"123456", "123456"},
      {"", ""},
      {"caf\xC3\xA9", "caf\\u00e9"},
      {"\xE4\xB8\xAD" "1", "\\u4e2d1"},
      {"a\"b\\c", "a\\\"b\\\\c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::remove(simLog_.c_str());
    auto sim = StartSim({"--password", c.password});
    auto lib = MakeLibrary();
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice(c.password, &retCode), 1);
    EXPECT_EQ(retCode, 1);
    auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    std::regex expected(std::string(R"(\{"data":\{"IDCode":")") + std::regex_replace(c.written, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)") +
                        R"("\},"method":"Init_Device","request":true,"seq":([0-9]+)\}\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(requests[0], match, expected)) << requests[0];
    int seq = std::stoi(match[1]);
    EXPECT_GE(seq, 1);
    EXPECT_LE(seq, 32768);
  }
}

// What a login reply does to the result, retCode and the connection, in the
// builds that drop the connection after a failed login and in the early
// build, which keeps it.
struct ReplyCase {
  const char* name;
  std::vector<std::string> simOptions;
  unsigned char result;
  bool dropsLink;  // in the builds that disconnect after a failed login
};

const ReplyCase kReplyCases[] = {
    {"accepted", {}, 1, false},
    {"wrong password", {"--password", "999999"}, 0, true},
    {"not json", {"--reply-raw", "hello"}, 0, false},
    {"array root", {"--reply-raw", "[200]"}, 0, true},
    {"number root", {"--reply-raw", "200"}, 0, true},
    {"errCode as text", {"--reply-raw", R"({"errCode":"200"})"}, 0, true},
    {"errCode fraction", {"--reply-raw", R"({"errCode":200.5})"}, 0, true},
    {"errCode null", {"--reply-raw", R"({"errCode":null})"}, 0, true},
    {"errCode 201", {"--reply-raw", R"({"errCode":201})"}, 0, true},
    {"errCode missing", {"--reply-raw", R"({"code":200})"}, 0, true},
    {"errCode 200.0", {"--reply-raw", R"({"errCode":200.0})"}, 1, false},
    {"comment first", {"--reply-raw", R"(/* ready */ {"errCode":200})"}, 1, false},
    {"first of two objects counts", {"--reply-raw", R"({"errCode":200}{"errCode":500})"}, 1, false},
    {"first of two objects refuses", {"--reply-raw", R"({"errCode":500}{"errCode":200})"}, 0, true},
    {"peer closes", {"--close-instead"}, 0, true},
};

class LoginReplyTest : public LinkTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(LoginReplyTest, ReplyDecidesResultRetCodeAndConnection) {
  const Variant variant = GetParam();
  const bool disconnects = FeaturesOf(variant).disconnectAfterFailedLogin;
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(c.name);
    auto sim = StartSim(c.simOptions);
    auto lib = MakeLibrary(variant);
    ForgetAdbCalls();
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice("123456", &retCode), c.result);
    EXPECT_EQ(retCode, c.result == 1 ? 1 : 2);
    bool dropped = c.dropsLink && disconnects;
    EXPECT_EQ(lib->link().hasSocket(), !dropped);
    // The connect begins with a removal (the early build's also forwards);
    // a dropped login adds another removal.
    size_t connectCalls = variant == Variant::kEarly ? 2 : 1;
    EXPECT_EQ(AdbLines().size(), connectCalls + (dropped ? 1 : 0));
  }
}

TEST_P(LoginReplyTest, NoReplyWithinFiveSecondsFailsTheLogin) {
  const Variant variant = GetParam();
  auto sim = StartSim({"--silent"});
  auto lib = MakeLibrary(variant);
  uint16_t retCode = 0;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4900));
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(lib->link().hasSocket(), !FeaturesOf(variant).disconnectAfterFailedLogin);
}

INSTANTIATE_TEST_SUITE_P(Variants, LoginReplyTest, ::testing::Values(Variant::kStandard, Variant::kEarly),
                         [](const auto& info) { return std::string(VariantName(info.param)); });

TEST_F(LinkTest, NullArgumentsStartNothing) {
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice(nullptr, &retCode), 0);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(lib->InitDevice("123456", nullptr), 0);
  EXPECT_THAT(AdbLines(), IsEmpty());
  EXPECT_FALSE(lib->link().hasSocket());
}

TEST_F(LinkTest, MissingBridgeToolFailsWithItsMessage) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    auto lib = MakeLibrary(variant);
    BridgeToolMissing missing;
    uint16_t retCode = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
#if defined(_WIN32)
    // GoogleTest reads what it captured in text mode, which turns CR LF
    // into LF; the library writes CR LF (see the platform's own test).
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "execute adb.exe error\n");
#else
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "execute adb.exe error\r\n");
#endif
    EXPECT_EQ(retCode, 2);
    // The standard connect tried the port first: its unconnected socket
    // stays until the next disconnect closes it.
    EXPECT_EQ(lib->link().hasSocket(), variant == Variant::kStandard);
    lib->ReleaseDevice();
    EXPECT_FALSE(lib->link().hasSocket());
  }
}

TEST_F(LinkTest, RefusedAfterForwardingSaysConnectError) {
  struct Case {
    Variant variant;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Variant::kStandard, {"forward --remove tcp:8888", "shell adbenable", "forward tcp:8888 tcp:9000"}},
      {Variant::kEarly, {"forward --remove tcp:8888", "forward tcp:8888 tcp:9000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VariantName(c.variant));
    ForgetAdbCalls();
    auto lib = MakeLibrary(c.variant);
    uint16_t retCode = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "connect error !");
    EXPECT_EQ(retCode, 2);
    EXPECT_FALSE(lib->link().hasSocket());
    EXPECT_EQ(AdbLines(), c.lines);
  }
}

TEST_F(LinkTest, ColdLoginWaitsForTheForwardingAndSucceedsFirstTime) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    const std::string trigger = dir_.File(std::string("forwarded-") + VariantName(variant));
    ScopedEnv forwarding("FAKE_ADB_FORWARD_TRIGGER", trigger);
    // The simulator listens only once the stand-in tool has "forwarded".
    auto sim = StartSim({"--listen-trigger", trigger}, false);
    auto lib = MakeLibrary(variant);
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
    EXPECT_EQ(retCode, 1);
  }
}

TEST_F(LinkTest, DeviceCommandsAreRepeatedWhileTheDeviceIsOffline) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    ForgetAdbCalls();
    const std::string online = dir_.File(std::string("online-") + VariantName(variant));
    const std::string forwarded = dir_.File(std::string("forwarded-") + VariantName(variant));
    ScopedEnv offline("FAKE_ADB_OFFLINE_UNTIL", online);
    ScopedEnv forwarding("FAKE_ADB_FORWARD_TRIGGER", forwarded);
    auto sim = StartSim({"--listen-trigger", forwarded}, false);
    auto lib = MakeLibrary(variant);
    // adb has just found the device: it comes online a moment later.
    std::thread comesOnline([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      WriteFile(online, "");
    });
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
    comesOnline.join();
    const std::string repeated = variant == Variant::kEarly ? "forward tcp:8888 tcp:9000" : "shell adbenable";
    auto lines = AdbLines();
    EXPECT_GE(std::count(lines.begin(), lines.end(), repeated), 2) << ::testing::PrintToString(lines);
  }
}

TEST_F(LinkTest, SelectedDeviceIsNamedInEveryCommandLine) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->SelectDevice("SER123"), 1);
  uint16_t retCode = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);  // nothing listens
  ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(AdbLines(), ElementsAre("-s SER123 forward --remove tcp:8888", "-s SER123 shell adbenable",
                                      "-s SER123 forward tcp:8888 tcp:9000"));

  ForgetAdbCalls();
  EXPECT_EQ(lib->SelectDevice(""), 1);  // clears the selection
  lib->ReleaseDevice();
  EXPECT_THAT(AdbLines(), ElementsAre("forward --remove tcp:8888"));
}

TEST_F(LinkTest, EarlyBuildHasNoSelection) {
  auto lib = MakeLibrary(Variant::kEarly);
  EXPECT_EQ(lib->SelectDevice("SER123"), 0);
  uint16_t retCode = 0;
  ::testing::internal::CaptureStdout();
  lib->InitDevice("123456", &retCode);
  ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(AdbLines(), ElementsAre("forward --remove tcp:8888", "forward tcp:8888 tcp:9000"));
}

TEST_F(LinkTest, SerialTooLongForTheCommandLinesIsRefused) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->SelectDevice(std::string(89, 'A').c_str()), 1);
  EXPECT_EQ(lib->SelectDevice(std::string(90, 'B').c_str()), 0);
  EXPECT_EQ(lib->link().selectedSerial(), std::string(89, 'A'));
}

TEST_F(LinkTest, BridgeToolRunsInTheAdbFolderBesideTheProgram) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  auto calls = ReadAdbCalls(adbLog_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].cwd, TestProgramDirectory() + kSeparator + "adb");
  EXPECT_EQ(lib->link().toolDirectory(), TestProgramDirectory() + kSeparator + "adb");
  EXPECT_EQ(lib->link().programDirectory(), TestProgramDirectory());
}

TEST_F(LinkTest, SecondLoginRemovesTheForwardingAndLogsInAgain) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(retCode, 1);
  EXPECT_THAT(AdbLines(), ElementsAre("forward --remove tcp:8888", "forward --remove tcp:8888"));
  auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, 40), requests[1].substr(0, 40));
}

TEST_F(LinkTest, ReleaseBeforeAnyLoginDoesNothing) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_THAT(AdbLines(), IsEmpty());
}

TEST_F(LinkTest, ReleaseTwiceClosesOnceAndRemovesTwice) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  ForgetAdbCalls();
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_FALSE(lib->link().hasSocket());
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_THAT(AdbLines(), ElementsAre("forward --remove tcp:8888", "forward --remove tcp:8888"));
  EXPECT_LT(lib->SendMsg("x", 1), 0);  // nothing left to send on
}

TEST_F(LinkTest, EarlyLoginSendsTheConfiguredPassword) {
  struct Case {
    const char* environment;  // nullptr: not set
    const char* sent;         // nullptr: refused before anything starts
  };
  const Case cases[] = {{nullptr, "123456"}, {"654321", "654321"}, {"12345", nullptr}, {"abcdef", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment ? c.environment : "(unset)");
    std::remove(simLog_.c_str());
    ForgetAdbCalls();
    std::unique_ptr<ScopedEnv> env;
    if (c.environment) env = std::make_unique<ScopedEnv>("VELKOR_EARLY_PASSWORD", c.environment);
    auto sim = StartSim({"--password", c.sent ? c.sent : "123456"});
    auto lib = MakeLibrary(Variant::kEarly);
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice("the caller's text", &retCode), c.sent ? 1 : 0);
    if (c.sent) {
      auto requests = Requests();
      ASSERT_FALSE(requests.empty());
      EXPECT_NE(requests[0].find(std::string("\"IDCode\":\"") + c.sent + "\""), std::string::npos) << requests[0];
    } else {
      EXPECT_THAT(AdbLines(), IsEmpty());
      EXPECT_THAT(Requests(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velkor::testing
