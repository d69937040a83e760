// SPDX-License-Identifier: Apache-2.0
// The exported C interface of one built variant, linked at load time like an
// integrator's program. The library's state is process-wide, so each test
// starts by logging out and clearing the selection.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "sim_process.h"
#include "test_env.h"
#include "velkor.h"

namespace velkor::testing {
namespace {

#if defined(VELKOR_TEST_VARIANT_EARLY)
constexpr bool kEarly = true;
#else
constexpr bool kEarly = false;
#endif
#if defined(VELKOR_TEST_VARIANT_TIMEZONE)
// Set independently of kEarly; with neither macro defined both flags are false and the standard
// build's behaviour is expected.
constexpr bool kTimeZone = true;
#else
constexpr bool kTimeZone = false;
#endif

class CInterfaceTest : public ::testing::Test {
 protected:
  CInterfaceTest() : adbLog_(dir_.File("adb.log")), simLog_(dir_.File("sim.log")), logEnv_("FAKE_ADB_LOG", adbLog_) {
    ::unsetenv("VELKOR_EARLY_PASSWORD");
    Release_Device();
    ZFY_Connect(0, "");
    // Removed last, so that anything the tool logged during the reset is not counted by tests that
    // compare the log from its first line.
    std::remove(adbLog_.c_str());
  }
  ~CInterfaceTest() override { Release_Device(); }

  std::unique_ptr<SimProcess> StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> options{"--port", "8888", "--log", simLog_, "--stats", dir_.File("stats.json")};
    // The default password is added only when the caller names none, so a test that wants a
    // rejected login can pass its own without the option appearing twice.
    if (std::find(extra.begin(), extra.end(), "--password") == extra.end()) {
      options.insert(options.end(), {"--password", "123456"});
    }
    options.insert(options.end(), extra.begin(), extra.end());
    return std::make_unique<SimProcess>(options);
  }

  // Looks a name up in this variant's library file.
#if defined(_WIN32)
  static void* Export(const char* name) {
    // GetModuleHandleA does not raise the reference count, so there is nothing to release
    // afterwards.
    HMODULE library = ::GetModuleHandleA("velkor.dll");  // the one beside this program
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(library, name));
  }
#else
  static void* Export(const char* name) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so the lookup uses the
    // copy this program is linked with and never maps a second one. The symbol stays valid after
    // dlclose because the program itself still holds the library.
    void* handle = ::dlopen(VELKOR_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    void* symbol = ::dlsym(handle, name);
    ::dlclose(handle);
    return symbol;
  }
#endif

  // Must stay the first member: the log paths are built from it and logEnv_ takes adbLog_, and
  // members are initialised in declaration order.
  TempDir dir_;
  std::string adbLog_;
  std::string simLog_;
  ScopedEnv logEnv_;
};

TEST_F(CInterfaceTest, ExportsOfThisVariant) {
  const char* always[] = {"Init_Device", "Release_Device", "ZFY_Devices", "ZFY_Connect", "GetIDCode",
                          "GetZFYInfo", "WriteZFYInfo", "SyncDevTime", "SetMSDC", "ReadDeviceResolution",
                          "ReadDeviceBatteryDumpEnergy", "VELKOR_API_SendMsg", "VELKOR_API_RecvMsg",
                          "VELKOR_API_CMD"};
  for (const char* name : always) EXPECT_NE(Export(name), nullptr) << name;
  // Comparing with the flag checks both directions: the name must be absent in the early build and
  // present in the others.
  EXPECT_EQ(Export("Version") == nullptr, kEarly);
  EXPECT_EQ(Export("Get_Devices") == nullptr, kEarly);
}

#if !defined(VELKOR_TEST_VARIANT_EARLY)
TEST_F(CInterfaceTest, VersionIsConstant) {
  const char* first = Version();
  EXPECT_STREQ(first, "V1.0.4");
  // Compares the two pointers, not the text: repeated calls must return the same address.
  EXPECT_EQ(Version(), first);
}
#endif

TEST_F(CInterfaceTest, LoginAndRawExchange) {
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  EXPECT_EQ(retCode, 1);
  const char request[] = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":7}\r\n";
  EXPECT_EQ(VELKOR_API_SendMsg(request, static_cast<int32_t>(std::strlen(request))),
            static_cast<int32_t>(std::strlen(request)));
  char reply[1024] = {};
  int32_t count = VELKOR_API_RecvMsg(reply);
  EXPECT_GT(count, 2);
  // The count includes the two length bytes that precede a reply, while the buffer receives only
  // the text. A 40-byte text gives a count of 42 and a strlen of 40.
  EXPECT_EQ(std::strlen(reply), static_cast<size_t>(count - 2));
  EXPECT_NE(std::strstr(reply, "\"errCode\":200"), nullptr) << reply;
  EXPECT_EQ(Release_Device(), 0);
  // Negative means there is no connection; zero is the answer to unusable arguments.
  EXPECT_LT(VELKOR_API_SendMsg(request, 3), 0);
}

TEST_F(CInterfaceTest, RejectedLoginDropsTheConnectionExceptInTheEarlyBuild) {
  auto sim = StartSim({"--password", "999999"});
  uint16_t retCode = 0;
  EXPECT_EQ(Init_Device("123456", &retCode), 0);
  EXPECT_EQ(retCode, 2);
  // Sending three bytes shows whether a connection survived the rejection: 3 comes back if it did,
  // a negative value if not.
  int32_t sent = VELKOR_API_SendMsg("{}\n", 3);
  if (kEarly) {
    EXPECT_EQ(sent, 3);
  } else {
    EXPECT_LT(sent, 0);
  }
}

TEST_F(CInterfaceTest, EarlyLoginIgnoresTheCallersText) {
  auto sim = StartSim();
  uint16_t retCode = 0;
  // The fixture has unset VELKOR_EARLY_PASSWORD, so the early build logs in with its built-in
  // password, which this simulator accepts. The other builds send the caller's text and are
  // refused with code 2.
  EXPECT_EQ(Init_Device("not the password", &retCode), kEarly ? 1 : 0);
  EXPECT_EQ(retCode, kEarly ? 1 : 2);
}

TEST_F(CInterfaceTest, SelectionOnlyWhereTheVariantHasIt) {
  EXPECT_EQ(ZFY_Connect(0, "SER42"), kEarly ? 0 : 1);
  Release_Device();  // no login yet: nothing starts
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  auto lines = AdbLines(adbLog_);
  ASSERT_FALSE(lines.empty());
  // The serial chosen before Release_Device still prefixes the first command, so a release does
  // not clear the selection. The fixture has to clear it for the next test.
  EXPECT_EQ(lines[0], kEarly ? "forward --remove tcp:8888" : "-s SER42 forward --remove tcp:8888");
}

TEST_F(CInterfaceTest, PassThroughArgumentChecks) {
  EXPECT_EQ(VELKOR_API_CMD(nullptr), -1);
  // Nobody is logged in here, yet the result is 0 and not negative, so the arguments are checked
  // before the connection.
  EXPECT_EQ(VELKOR_API_SendMsg("abc", 0), 0);
  EXPECT_EQ(VELKOR_API_SendMsg("", 1), 0);
  EXPECT_EQ(VELKOR_API_SendMsg(nullptr, 1), 0);
  EXPECT_LT(VELKOR_API_SendMsg("abc", 3), 0);  // not logged in
}

TEST_F(CInterfaceTest, ConnectSequenceOfThisVariant) {
  uint16_t retCode = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Init_Device("123456", &retCode), 0);  // nothing listens
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "connect error !");
  // The whole log is compared, so an extra or repeated command fails the test as surely as a
  // missing one.
  std::vector<std::string> expected{"forward --remove tcp:8888", "shell adbenable", "forward tcp:8888 tcp:9000"};
  if (kEarly) expected = {"forward --remove tcp:8888", "forward tcp:8888 tcp:9000"};
  EXPECT_EQ(AdbLines(adbLog_), expected);
}

TEST_F(CInterfaceTest, HeartbeatOnlyWhereTheVariantHasIt) {
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  // Other builds can stop at the first heartbeat, but the early build has to wait out the six
  // seconds, since only time can show that none comes.
  bool beat = Eventually([&] { return HeartbeatCount(dir_.File("stats.json")) > 0; }, std::chrono::milliseconds(6000));
  EXPECT_EQ(beat, !kEarly);
}

TEST_F(CInterfaceTest, ClockRequestOfThisVariant) {
  // POSIX zone strings count hours west of UTC, so CST-8 is eight hours ahead and the request must
  // carry 8, not -8.
  ScopedTimeZone tz("CST-8");
  if (!tz.active()) GTEST_SKIP() << "this process's time zone is not CST-8";
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  EXPECT_EQ(SyncDevTime("123456", &retCode), 1);
  EXPECT_EQ(retCode, 5);
  auto requests = RequestsIn(ReadFile(simLog_));
  ASSERT_EQ(requests.size(), 2u);
  // The closing brace is part of the search text, so a longer number such as 80 would not match.
  EXPECT_EQ(requests[1].find("\"timeZone\":8}") != std::string::npos, kTimeZone) << requests[1];
  EXPECT_EQ(SetMSDC("wrong", &retCode), 0);
  EXPECT_EQ(retCode, 8);
}

TEST_F(CInterfaceTest, NameFieldsInTheLocalesCodePageExceptInTheTimeZoneBuild) {
  ScopedLocale locale("zh_CN.GBK");
  if (!locale.active()) GTEST_SKIP() << "the ANSI code page is not GBK";
  const std::string zhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // two characters, 6 bytes of UTF-8
  // Only GetZFYInfo gets the canned reply; the login before it is still answered normally.
  auto sim = StartSim({"--only-method", "GetZFYInfo", "--reply-raw",
                       R"({"errCode":200,"data":{"user_name":")" + zhangSan + R"(","user_no":42}})"});
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  ZFYInfo info{};
  ASSERT_EQ(GetZFYInfo(&info, "123456", &retCode), 1);
  EXPECT_EQ(retCode, 1);
  // The time-zone build hands over the six UTF-8 bytes unchanged; the others convert them to GBK,
  // two bytes a character, four in all.
  EXPECT_EQ(std::string(info.user_name), kTimeZone ? zhangSan : std::string("\xD5\xC5\xC8\xFD"));
  EXPECT_STREQ(info.user_no, "42");
}

TEST_F(CInterfaceTest, RecordOperationsThroughTheInterface) {
  auto sim = StartSim({"--state", dir_.File("state.json")});
  uint16_t retCode = 0;
  ASSERT_EQ(Init_Device("123456", &retCode), 1);
  char idCode[64];
  ASSERT_EQ(GetIDCode(idCode, &retCode), 1);
  EXPECT_GT(std::strlen(idCode), 0u);
  ZFYInfo record{};
  std::strcpy(record.serial, "1234567");
  std::strcpy(record.user_no, "000042");
  std::strcpy(record.user_name, "Li Lei");
  std::strcpy(record.unit_no, "310000000001");
  std::strcpy(record.unit_name, "Traffic police");
  EXPECT_EQ(WriteZFYInfo(&record, "123456", &retCode), 1);
  ZFYInfo back{};
  EXPECT_EQ(GetZFYInfo(&back, "123456", &retCode), 1);
  // Compares every byte, including those after each text's zero. This works because both records
  // start zeroed and reading a field fills its remainder with zeros.
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
  int32_t width = 0, height = 0, battery = 0;
  EXPECT_EQ(ReadDeviceResolution(&width, &height, "123456", &retCode), 1);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(ReadDeviceBatteryDumpEnergy(&battery, "123456", &retCode), 1);
  EXPECT_GT(battery, 0);
  EXPECT_EQ(ReadDeviceBatteryDumpEnergy(&battery, "wrong", &retCode), 0);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(ReadDeviceBatteryDumpEnergy(nullptr, "123456", &retCode), 0);
  EXPECT_EQ(GetZFYInfo(nullptr, "123456", nullptr), 0);
}

#if defined(VELKOR_TEST_VARIANT_EARLY)
TEST_F(CInterfaceTest, EarlyListingLeavesCountAndBufferAlone) {
  int32_t count = 77;
  char buffer[1600];
  std::memset(buffer, 'x', sizeof buffer);
  char* list = buffer;
  // The call returns 0 although it lists nothing, so callers cannot learn from the result whether
  // the count was set.
  EXPECT_EQ(ZFY_Devices(&count, &list), 0);
  EXPECT_EQ(count, 77);
  // The explicit length makes the comparison cover all 1600 bytes, so even a single zero written
  // to the buffer would show.
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
}
#endif

}  // namespace
}  // namespace velkor::testing
