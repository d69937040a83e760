// SPDX-License-Identifier: Apache-2.0
// What a login reply does to the result, retCode and the connection, on a
// fake peer: the builds that drop the connection after a failed login and
// the early build, which keeps it. Also the request on the wire and the
// reply wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "link_fake_fixture.h"

namespace velkor::testing {
namespace {

struct ReplyCase {
  const char* name;
  std::optional<std::string> reply;  // nullopt: the peer closes instead
  unsigned char result;
  bool dropsLink;  // in the builds that disconnect after a failed login
};

const ReplyCase kReplyCases[] = {
    {"accepted", Framed(R"({"errCode":200})"), 1, false},
    {"wrong password", Framed(R"({"errCode":401,"msg":"password error"})"), 0, true},
    {"not json", Framed("hello"), 0, false},
    {"array root", Framed("[200]"), 0, true},
    {"number root", Framed("200"), 0, true},
    {"errCode as text", Framed(R"({"errCode":"200"})"), 0, true},
    {"errCode fraction", Framed(R"({"errCode":200.5})"), 0, true},
    {"errCode null", Framed(R"({"errCode":null})"), 0, true},
    {"errCode 201", Framed(R"({"errCode":201})"), 0, true},
    {"errCode missing", Framed(R"({"code":200})"), 0, true},
    {"errCode 200.0", Framed(R"({"errCode":200.0})"), 1, false},
    {"comment first", Framed(R"(/* ready */ {"errCode":200})"), 1, false},
    {"first of two objects counts", Framed(R"({"errCode":200}{"errCode":500})"), 1, false},
    {"first of two objects refuses", Framed(R"({"errCode":500}{"errCode":200})"), 0, true},
    {"peer closes", std::nullopt, 0, true},
};

class LoginReplyTest : public ::testing::TestWithParam<Variant> {};

TEST_P(LoginReplyTest, ReplyDecidesResultRetCodeAndConnection) {
  const Variant variant = GetParam();
  const bool disconnects = FeaturesOf(variant).disconnectAfterFailedLogin;
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.SetAcceptConnects(true);
    if (c.reply) {
      env.QueueAnswer(*c.reply);
    } else {
      env.ClosePeer();
    }
    Library lib(env, variant, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice("123456", &retCode), c.result);
    EXPECT_EQ(retCode, c.result == 1 ? 1 : 2);
    bool dropped = c.dropsLink && disconnects;
    EXPECT_EQ(lib.link().hasSocket(), !dropped);
    // The connect begins with a removal (the early build's also forwards);
    // a dropped login adds another removal.
    size_t connectCalls = variant == Variant::kEarly ? 2 : 1;
    EXPECT_EQ(env.LaunchLines().size(), connectCalls + (dropped ? 1 : 0));
  }
}

TEST_P(LoginReplyTest, NoReplyWithinFiveSecondsFailsTheLogin) {
  const Variant variant = GetParam();
  FakeEnv env;
  env.SetAcceptConnects(true);
  Library lib(env, variant, "123456");
  uint16_t retCode = 0;
  EXPECT_EQ(lib.InitDevice("123456", &retCode), 0);
  EXPECT_EQ(env.Elapsed(), kReplyWait);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(lib.link().hasSocket(), !FeaturesOf(variant).disconnectAfterFailedLogin);
}

// Only a login that went out can end the connection: one the peer never
// took (it stopped reading) leaves it in every build.
TEST_P(LoginReplyTest, LoginThatDidNotGoOutKeepsTheConnection) {
  const Variant variant = GetParam();
  FakeEnv env;
  env.SetAcceptConnects(true);
  env.SetWritable(false);
  Library lib(env, variant, "123456");
  uint16_t retCode = 0;
  EXPECT_EQ(lib.InitDevice("123456", &retCode), 0);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(env.Elapsed(), kSendWait);
  EXPECT_TRUE(lib.link().hasSocket());
  EXPECT_EQ(env.LaunchLines().size(), variant == Variant::kEarly ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Variants, LoginReplyTest, ::testing::Values(Variant::kStandard, Variant::kEarly),
                         [](const auto& info) { return std::string(VariantName(info.param)); });

TEST(LoginRequestTest, IsCompactSortedAndEndsWithLf) {
  struct Case {
    const char* password;
    const char* written;
  };
  const Case cases[] = {
      {"123456", "123456"},
      {"", ""},
      {"caf\xC3\xA9", "caf\\u00e9"},
      {"\xE4\xB8\xAD"
       "1",
       "\\u4e2d1"},
      {"a\"b\\c", "a\\\"b\\\\c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    FakeEnv env;
    env.SetAcceptConnects(true);
    env.QueueAnswer(Framed(R"({"errCode":200})"));
    Library lib(env, Variant::kStandard, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice(c.password, &retCode), 1);
    auto requests = env.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::regex expected(std::string(R"(\{"data":\{"IDCode":")") +
                        std::regex_replace(c.written, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)") +
                        R"("\},"method":"Init_Device","request":true,"seq":([0-9]+)\}\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(requests[0], match, expected)) << requests[0];
    int seq = std::stoi(match[1]);
    EXPECT_GE(seq, 1);
    EXPECT_LE(seq, 32768);
  }
}

// Receiving one reply: the two prefix bytes dropped, the 1024-byte read,
// pieces gathered within the one wait, and the waits that run out.
class ReceiveTest : public FakeLinkTest {
 protected:
  void SetUp() override {
    env_.SetAcceptConnects(true);
    lib_ = MakeLibrary(Variant::kEarly);
    lib_->link().LocateDirectories();
    ASSERT_TRUE(lib_->link().ConnectDevice().ok());
  }
  int Receive(std::string& buffer) {
    buffer.assign(1100, '\x7f');
    return lib_->RecvMsg(buffer.data());
  }
  static size_t Copied(const std::string& buffer) { return buffer.find('\x7f'); }

  std::unique_ptr<Library> lib_;
};

TEST_F(ReceiveTest, SilenceWaitsFiveSecondsAndTouchesNothing) {
  std::string buffer;
  EXPECT_EQ(Receive(buffer), 0);
  EXPECT_EQ(env_.Elapsed(), kReplyWait);
  EXPECT_EQ(Copied(buffer), 0u);
}

TEST_F(ReceiveTest, BarePrefixWaitsOutTheRestOfTheFiveSeconds) {
  env_.QueueReply(std::string("\x01\x02", 2));
  std::string buffer;
  EXPECT_EQ(Receive(buffer), 2);
  EXPECT_EQ(env_.Elapsed(), kReplyWait);
  EXPECT_EQ(Copied(buffer), 0u);
}

TEST_F(ReceiveTest, PiecesAreGatheredWithinTheWait) {
  env_.QueueReply(Framed(R"({"errCode")"));
  env_.QueueReply(R"(:200,"a":)");
  env_.QueueReply(R"([1,2]})");
  const std::string whole = R"({"errCode":200,"a":[1,2]})";
  std::string buffer;
  EXPECT_EQ(Receive(buffer), static_cast<int>(2 + whole.size()));
  EXPECT_EQ(buffer.substr(0, Copied(buffer)), whole);
  EXPECT_EQ(env_.Elapsed(), milliseconds(0));
}

TEST_F(ReceiveTest, UnfinishedReplyEndsAtTheWaitWithWhatCame) {
  const std::string part = R"({"errCode":2)";
  env_.QueueReply(Framed(part));
  std::string buffer;
  EXPECT_EQ(Receive(buffer), static_cast<int>(2 + part.size()));
  EXPECT_EQ(env_.Elapsed(), kReplyWait);
}

TEST_F(ReceiveTest, LongReplyIsCutAtTheReadLimit) {
  std::string text = "{\"pad\":\"" + std::string(1500, 'x') + "\"}";
  env_.QueueReply(Framed(text));
  std::string first, second;
  EXPECT_EQ(Receive(first), 1024);
  EXPECT_EQ(Copied(first), 1022u);
  EXPECT_EQ(Receive(second), static_cast<int>(text.size() + 2 - 1024));
}

TEST_F(ReceiveTest, ClosedByThePeerGivesZero) {
  env_.ClosePeer();
  std::string buffer;
  EXPECT_EQ(Receive(buffer), 0);
  EXPECT_EQ(Copied(buffer), 0u);
  EXPECT_EQ(env_.Elapsed(), milliseconds(0));
}

// The standard build keeps the socket of a connect whose forwarding could
// not start; reading from it fails at once rather than reading as silence.
TEST(UnconnectedReceiveTest, SocketThatNeverConnectedGivesAFailure) {
  FakeEnv env;
  env.SetLaunchHandler([](const FakeLaunch&) { return CouldNotStart(); });
  Library lib(env, Variant::kStandard, "123456");
  uint16_t retCode = 0;
  ASSERT_EQ(lib.InitDevice("123456", &retCode), 0);
  ASSERT_TRUE(lib.link().hasSocket());
  std::string buffer(1100, '\x7f');
  EXPECT_EQ(lib.RecvMsg(buffer.data()), -1);
  EXPECT_EQ(env.Elapsed(), milliseconds(0));
}

}  // namespace
}  // namespace velkor::testing
