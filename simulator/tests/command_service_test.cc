// SPDX-License-Identifier: Apache-2.0
#include "command_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace recsim {
namespace {

// Feeds the command service bytes as a connection would deliver them and checks the reply plans,
// counters, log, statistics file and stored state that result. The fixture puts a CommandService
// on top of a StateStore and opens one session, so StartService has to run before session_ is
// used. ReplyOf then unpacks the framed JSON of a plan. Later tests set Misbehaviour options,
// which alter or withhold the reply while the request itself is still carried out.
const char kLogin[] =
    "{\"data\":{\"IDCode\":\"123456\"},\"method\":\"Init_Device\","
    "\"request\":true,\"seq\":11}\n";
const char kGetIdCode[] = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":12}\n";
const char kHeartbeat[] = "{\"method\":\"heartbeat\"}\r\n";

// The reply text behind the two prefix bytes, after checking the prefix.
Json::Value ReplyOf(const ReplyPlan& plan) {
  EXPECT_EQ(plan.action, ReplyPlan::Action::kSend);
  EXPECT_GE(plan.bytes.size(), 2u);
  // EXPECT only records a failure and carries on, so this return is what keeps the next statement
  // from reading prefix bytes that are not there.
  if (plan.bytes.size() < 2) return Json::Value();
  // High byte first, so 00 4E means 78. The casts are needed because char may be signed, and a
  // byte such as 0xD6 would then count as negative.
  const std::size_t length =
      (static_cast<unsigned char>(plan.bytes[0]) << 8) |
      static_cast<unsigned char>(plan.bytes[1]);
  // The prefix counts the text behind it and not its own two bytes.
  EXPECT_EQ(length, plan.bytes.size() - 2);
  Json::Value reply;
  EXPECT_TRUE(Json::Reader().parse(plan.bytes.substr(2), reply)) << plan.bytes;
  return reply;
}

// Reads the file anew on each call, so a test can follow its changes, and fails unless it holds
// complete JSON at that moment.
Json::Value ReadJsonFile(const std::string& path) {
  std::string text;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &text, &error)) << error;
  Json::Value v;
  EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
  return v;
}

// The store is kept apart from the service so that a test can look at the state directly, or put
// in another store before StartService. The service works on *store_, so the store must not be
// replaced while a service is using it.
class CommandServiceTest : public ::testing::Test {
 protected:
  void StartService(Misbehaviour misbehaviour = {}) {
    ServiceOptions options;
    options.storage_dir = (dir_.root() / "storage").string();
    // When a test calls StartService a second time the directory is already there;
    // create_directory then returns false and does not throw.
    std::filesystem::create_directory(options.storage_dir);
    options.log_path = dir_.File("received.log");
    options.stats_path = dir_.File("stats.json");
    options.misbehaviour = std::move(misbehaviour);
    service_ = std::make_unique<CommandService>(*store_, options);
    std::string error;
    ASSERT_TRUE(service_->Start(&error)) << error;
    session_ = service_->OpenSession();
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // session goes before its service, the service before the store, and the directory object last.
  velkor::testing::TempDir dir_;
  std::unique_ptr<StateStore> store_ = std::make_unique<StateStore>();
  std::unique_ptr<CommandService> service_;
  std::unique_ptr<CommandService::Session> session_;
};

TEST_F(CommandServiceTest, CoalescedRequestsAreAnsweredInOrderAndHeartbeatsNot) {
  StartService();
  // Four messages arrive in one read, but the heartbeats give no plan, so plans[1] belongs to the
  // third message. The seq values 11 and 12 tie each reply to its request.
  const std::string bytes =
      std::string(kLogin) + kHeartbeat + kGetIdCode + kHeartbeat;
  const auto plans = session_->Feed(bytes);
  ASSERT_EQ(plans.size(), 2u);
  const Json::Value login = ReplyOf(plans[0]);
  EXPECT_EQ(login["errCode"], 200);
  EXPECT_EQ(login["method"], "Init_Device");
  EXPECT_EQ(login["seq"], 11);
  EXPECT_EQ(plans[0].pieces, 1);
  EXPECT_EQ(plans[0].delay_ms, 0);
  const Json::Value id = ReplyOf(plans[1]);
  EXPECT_EQ(id["seq"], 12);
  EXPECT_EQ(id["data"]["IDCode"], "ZFY-SIM-0001");

  const Counters c = service_->counters();
  EXPECT_EQ(c.heartbeats, 2u);
  EXPECT_EQ(c.requests, 2u);
  EXPECT_EQ(c.connections, 1u);
}

// The method alone makes a message a heartbeat that gets no answer, but only the exact bytes of
// kHeartbeat count as a good one. The first line here lacks the \r and the second has an extra
// member. Neither is counted as a request.
TEST_F(CommandServiceTest, HeartbeatInOtherFormIsNotAnsweredButCountedApart) {
  StartService();
  EXPECT_TRUE(session_->Feed("{\"method\":\"heartbeat\"}\n").empty());
  EXPECT_TRUE(session_->Feed("{\"method\":\"heartbeat\",\"seq\":1}\r\n").empty());
  const Counters c = service_->counters();
  EXPECT_EQ(c.heartbeats, 0u);
  EXPECT_EQ(c.malformed_heartbeats, 2u);
  EXPECT_EQ(c.requests, 0u);
}

TEST_F(CommandServiceTest, BadMessagesGetAnErrorAndTheNextRequestStillWorks) {
  StartService();
  struct Case {
    std::string bytes;
    int code;
  };
  // The rows fail at different stages: text that does not parse, valid JSON that is not an object,
  // a line over the length limit, and a proper object whose method is not known.
  const Case cases[] = {
      {"not json\n", kBadRequest},
      {"[200]\n", kBadRequest},
      {std::string(200000, '{') + "\n", kLineTooLong},
      {"{\"method\":\"Release_Device\",\"seq\":3}\n", kUnknownMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The good request comes in the same read, right behind the bad line. Its answer shows that
    // the session finds the next line start again, even after 200000 bytes without one.
    const auto plans = session_->Feed(c.bytes + kGetIdCode);
    ASSERT_EQ(plans.size(), 2u);
    const Json::Value reply = ReplyOf(plans[0]);
    EXPECT_EQ(reply["errCode"], c.code);
    EXPECT_TRUE(reply["msg"].isString());
    EXPECT_EQ(ReplyOf(plans[1])["errCode"], 200);
  }
  EXPECT_TRUE(session_->Feed("\r\n  \n").empty()) << "blank lines";
}

TEST_F(CommandServiceTest, LogHoldsExactlyTheBytesReceived) {
  StartService();
  // The cuts fall in awkward places: a zero byte inside a word, \r parted from its \n, and two
  // bytes that are not UTF-8. The explicit length of 7 keeps the zero, at which a plain literal
  // would end.
  const std::string parts[] = {std::string("{\"meth\0", 7), "od\":1}\r",
                               "\n\xFF\xFE", kHeartbeat};
  std::string all;
  for (const std::string& part : parts) {
    session_->Feed(part);
    all += part;
  }
  std::string logged;
  std::string error;
  // The service is still running here, so the bytes have to be in the file by the time Feed
  // returns.
  ASSERT_TRUE(ReadWholeFile(dir_.File("received.log"), &logged, &error));
  EXPECT_EQ(logged, all);
}

TEST_F(CommandServiceTest, StatsFileFollowsEveryMessage) {
  StartService();
  // The session that StartService opened is already in the file before any message has come.
  EXPECT_EQ(ReadJsonFile(dir_.File("stats.json"))["connections"], 1);
  session_->Feed(kHeartbeat);
  Json::Value stats = ReadJsonFile(dir_.File("stats.json"));
  EXPECT_EQ(stats["heartbeats"], 1);
  EXPECT_EQ(stats["requests"], 0);
  // Three requests in one call: requests counts them all, and methods splits the same three by
  // name, 2 and 1.
  session_->Feed(std::string(kLogin) + kLogin + kGetIdCode);
  stats = ReadJsonFile(dir_.File("stats.json"));
  EXPECT_EQ(stats["requests"], 3);
  EXPECT_EQ(stats["methods"]["Init_Device"], 2);
  EXPECT_EQ(stats["methods"]["GetIDCode"], 1);
  // The returned session is dropped at once and still counts: connections is the number of
  // sessions opened, not of those still open.
  service_->OpenSession();
  EXPECT_EQ(ReadJsonFile(dir_.File("stats.json"))["connections"], 2);
}

// The tool's own request lines, byte for byte as it builds them.
TEST_F(CommandServiceTest, ToolRequestLinesAreAccepted) {
  StartService();
  auto plans = session_->Feed(
      "{\"data\":{\"newpwd\":\"654321\",\"oldpwd\":\"123456\"},"
      "\"method\":\"updatepwd\",\"request\":true,\"seq\":22140}\r\n");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(ReplyOf(plans[0])["errCode"], 200);
  EXPECT_EQ(ReplyOf(plans[0])["seq"], 22140);
  // The reply alone would not show that the change was made, so the store is asked as well.
  EXPECT_EQ(store_->Get().password, "654321");

  // Names in the tool's ANSI code page arrive as bytes that are not UTF-8.
  plans = session_->Feed(
      "{\"data\":{\"name\":\"\xD5\xC5\xC8\xFD\",\"sex\":\"\",\"birthday\":"
      "\"19900101\",\"IDCard\":\"11010119900101123X\",\"nativePlace\":\"p\","
      "\"telephone\":\"1\",\"IDCardAddr\":\"a \\\"b\\\"\",\"liveAddr\":\"l\","
      "\"education\":\"e\",\"isMarriage\":2,\"remark\":\"\"},\"method\":"
      "\"FaceInfo\",\"request\":true,\"seq\":20}\r\n");
  ASSERT_EQ(plans.size(), 1u);
  const Json::Value reply = ReplyOf(plans[0]);
  EXPECT_EQ(reply["errCode"], 200) << reply["msg"];
  // The folder takes its name from IDCard, so the undecodable bytes in name have no part in the
  // path.
  EXPECT_EQ(reply["data"]["absolute"].asString(),
            (dir_.root() / "storage" / "11010119900101123X").string());
}

TEST_F(CommandServiceTest, PasswordChangeMembersOutsideDataAreRefused) {
  StartService();
  const auto plans = session_->Feed(
      "{\"method\":\"updatepwd\",\"newpwd\":\"654321\",\"oldpwd\":\"123456\","
      "\"request\":true,\"seq\":22140}\r\n");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(ReplyOf(plans[0])["errCode"], kBadRequest);
  // The old password given is the right one. The change is refused only because its members stand
  // beside method and not inside data, and a refused change must leave the state alone.
  EXPECT_EQ(store_->Get().password, "123456");
}

TEST_F(CommandServiceTest, ObjectWithoutLineEndIsAnsweredWhenTaken) {
  StartService();
  EXPECT_TRUE(session_->Feed("{\"method\":\"GetIDCode\",").empty());
  // The object is still open at this point. WaitingUnterminated turns true only once the held text
  // is a whole object that lacks nothing but its line end.
  EXPECT_FALSE(session_->WaitingUnterminated());
  EXPECT_TRUE(session_->Feed("\"seq\":9}").empty());
  EXPECT_TRUE(session_->WaitingUnterminated());
  // Feed returned no plan for the complete object, so the caller has to collect it with this call.
  const auto plans = session_->TakeUnterminated();
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(ReplyOf(plans[0])["seq"], 9);
  EXPECT_EQ(service_->counters().unterminated, 1u);
  // Taking the request also clears it; otherwise a second call would answer it twice.
  EXPECT_TRUE(session_->TakeUnterminated().empty());
}

// What reached the recorder when the raw console sent a request within the
// quiet time before the library's heartbeat: the request without line end,
// then the heartbeat, in two reads or, when the bridge gathered them, in one.
TEST_F(CommandServiceTest, RequestWithoutLineEndIsAnsweredWhenTheHeartbeatFollows) {
  const std::string request =
      "{\"method\":\"GetIDCode\",\"seq\":1,\"request\":true,\"data\":{}}";
  // In the second delivery both objects share one line, {...}{...}\r\n, so the split has to come
  // from where the first object ends and not from a line end.
  const std::vector<std::vector<std::string>> deliveries = {
      {request, kHeartbeat},
      {request + kHeartbeat},
  };
  for (const auto& reads : deliveries) {
    SCOPED_TRACE(reads.size());
    // Each round gets a new service, so the counters checked at the end of the loop body cover one
    // delivery only.
    StartService();
    std::vector<ReplyPlan> plans;
    for (const std::string& read : reads) {
      for (ReplyPlan& plan : session_->Feed(read)) plans.push_back(std::move(plan));
    }
    ASSERT_EQ(plans.size(), 1u);
    const Json::Value reply = ReplyOf(plans[0]);
    EXPECT_EQ(reply["errCode"], 200) << reply.toStyledString();
    EXPECT_EQ(reply["method"], "GetIDCode");
    EXPECT_EQ(reply["seq"], 1);
    EXPECT_EQ(reply["data"]["IDCode"], "ZFY-SIM-0001");
    EXPECT_FALSE(session_->WaitingUnterminated());
    EXPECT_TRUE(session_->TakeUnterminated().empty());

    const Counters c = service_->counters();
    EXPECT_EQ(c.heartbeats, 1u);
    EXPECT_EQ(c.malformed_heartbeats, 0u);
    EXPECT_EQ(c.requests, 1u);
    // Counted although the test did not collect the request with TakeUnterminated: the heartbeat
    // behind it was enough to finish it.
    EXPECT_EQ(c.unterminated, 1u);
  }
}

TEST_F(CommandServiceTest, FailedStateWriteIsReportedAndChangesNothing) {
  const std::filesystem::path sub = dir_.root() / "state";
  std::filesystem::create_directory(sub);
  std::string error;
  // Replaces the fixture's default store with one kept in a file. This has to come before
  // StartService, which binds the service to *store_.
  store_ = StateStore::Open((sub / "state.json").string(), RecorderState(), &error);
  ASSERT_TRUE(store_) << error;
  StartService();
  // With its directory gone the state file cannot be written. Taking away write permission instead
  // would have no effect when the tests run as root.
  std::filesystem::remove_all(sub);

  auto plans = session_->Feed(
      "{\"data\":{\"newpwd\":\"1\",\"oldpwd\":\"123456\"},\"method\":"
      "\"updatepwd\",\"seq\":1}\n");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(ReplyOf(plans[0])["errCode"], kInternalError);
  // The state in memory must not run ahead of the file: after a failed write the old password
  // still holds.
  EXPECT_EQ(store_->Get().password, "123456");
}

TEST_F(CommandServiceTest, TemporaryStorageIsMadeOnFirstUseAndRemovedAfter) {
  ServiceOptions options;  // no storage directory given
  auto service = std::make_unique<CommandService>(*store_, options);
  auto session = service->OpenSession();
  session->Feed(kGetIdCode);
  const auto plans = session->Feed(
      "{\"data\":{\"name\":\"n\",\"sex\":\"\",\"birthday\":\"b\",\"IDCard\":"
      "\"X1\",\"nativePlace\":\"p\",\"telephone\":\"t\",\"IDCardAddr\":\"a\","
      "\"liveAddr\":\"l\",\"education\":\"e\",\"isMarriage\":1,\"remark\":\"\"},"
      "\"method\":\"FaceInfo\",\"seq\":20}\r\n");
  ASSERT_EQ(plans.size(), 1u);
  const std::filesystem::path dir = ReplyOf(plans[0])["data"]["absolute"].asString();
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(dir.filename(), "X1");
  // The person's folder lies directly in the storage, so its parent is the temporary directory
  // made by the service.
  const std::filesystem::path storage = dir.parent_path();
  // With start position 0, rfind can match only at the beginning, which makes this a test for the
  // prefix.
  EXPECT_EQ(storage.filename().string().rfind("recorder-sim-", 0), 0u);
  // The session is given up before the service it came from, and the directory is checked only
  // when both are gone.
  session.reset();
  service.reset();
  EXPECT_FALSE(std::filesystem::exists(storage));
}

// One way to misbehave and the plan it must lead to. Empty bytes and a size of 0 switch off their
// checks, so a row can fix the exact reply, only its length, or neither. The Silent and
// CloseAfterDelay rows therefore say nothing about the bytes of their plans.
struct MisbehaviourCase {
  const char* name;
  Misbehaviour misbehaviour;
  ReplyPlan::Action action;
  std::string bytes;      // expected bytes when not empty
  std::size_t size = 0;   // expected size when not 0
};

// Lets a table row set just the options it needs and leave the others at their defaults. The
// parameter is a plain function pointer, so only lambdas without captures fit; kRawWithZeros can
// still be used in one because it lives at namespace scope.
Misbehaviour Mis(void (*set)(Misbehaviour&)) {
  Misbehaviour m;
  set(m);
  return m;
}

class MisbehaviourTest : public CommandServiceTest,
                         public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(MisbehaviourTest, ShapesTheReply) {
  const MisbehaviourCase& c = GetParam();
  StartService(c.misbehaviour);
  const auto plans = session_->Feed(kGetIdCode);
  ASSERT_EQ(plans.size(), 1u);
  const ReplyPlan& plan = plans[0];
  EXPECT_EQ(plan.action, c.action);
  // Checked for every action, since a delay also applies before closing.
  EXPECT_EQ(plan.delay_ms, c.misbehaviour.reply_delay_ms);
  if (!c.bytes.empty()) {
    EXPECT_EQ(plan.bytes, c.bytes);
  }
  if (c.size != 0) {
    EXPECT_EQ(plan.bytes.size(), c.size);
  }
  // Pieces and gap describe how bytes are sent, so they are compared only when there is something
  // to send.
  if (c.action == ReplyPlan::Action::kSend) {
    EXPECT_EQ(plan.pieces, c.misbehaviour.reply_pieces);
    EXPECT_EQ(plan.gap_ms, c.misbehaviour.piece_gap_ms);
  }
}

// The length of 6 is given because the text starts with a zero byte. 6 + 2000 is 2006, or 0x07D6,
// which is the prefix that RawWithZerosOver1024 expects.
const std::string kRawWithZeros = std::string("\0{\"a\":", 6) + std::string(2000, 'b');

// PadTo1500 wants 1500 bytes with or without the prefix, so pad_to is the size of the whole reply:
// 2 + 1498 in the first case. The unpadded reply is 2 + 78 bytes, so a pad_to of 10 leaves it as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisbehaviourTest,
    ::testing::Values(
        MisbehaviourCase{"Silent", Mis([](Misbehaviour& m) { m.silent = true; }),
                         ReplyPlan::Action::kNothing, "", 0},
        MisbehaviourCase{"CloseAfterDelay", Mis([](Misbehaviour& m) {
                           m.close_instead = true;
                           m.reply_delay_ms = 300;
                         }),
                         ReplyPlan::Action::kClose, "", 0},
        MisbehaviourCase{"Raw", Mis([](Misbehaviour& m) { m.reply_raw = "abc"; }),
                         ReplyPlan::Action::kSend, std::string("\0\3abc", 5), 0},
        MisbehaviourCase{"RawNoPrefix", Mis([](Misbehaviour& m) {
                           m.reply_raw = "abc";
                           m.no_prefix = true;
                         }),
                         ReplyPlan::Action::kSend, "abc", 0},
        MisbehaviourCase{"RawWithZerosOver1024",
                         Mis([](Misbehaviour& m) { m.reply_raw = kRawWithZeros; }),
                         ReplyPlan::Action::kSend,
                         std::string("\x07\xD6", 2) + kRawWithZeros, 0},
        MisbehaviourCase{"PadTo1500", Mis([](Misbehaviour& m) { m.pad_to = 1500; }),
                         ReplyPlan::Action::kSend, "", 1500},
        MisbehaviourCase{"PadTo1500NoPrefix", Mis([](Misbehaviour& m) {
                           m.pad_to = 1500;
                           m.no_prefix = true;
                         }),
                         ReplyPlan::Action::kSend, "", 1500},
        MisbehaviourCase{"PadTooSmall", Mis([](Misbehaviour& m) { m.pad_to = 10; }),
                         ReplyPlan::Action::kSend,
                         std::string("\0\x4e", 2) +
                             "{\"data\":{\"IDCode\":\"ZFY-SIM-0001\"},\"errCode\":200,"
                             "\"method\":\"GetIDCode\",\"seq\":12}",
                         0},
        MisbehaviourCase{"DelayAndPieces", Mis([](Misbehaviour& m) {
                           m.reply_delay_ms = 250;
                           m.reply_pieces = 3;
                           m.piece_gap_ms = 20;
                         }),
                         ReplyPlan::Action::kSend, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandServiceTest, PaddedReplyIsValidJsonWithItsPrefix) {
  Misbehaviour m;
  m.pad_to = 1500;
  StartService(m);
  const auto plans = session_->Feed(kGetIdCode);
  ASSERT_EQ(plans.size(), 1u);
  const Json::Value reply = ReplyOf(plans[0]);
  EXPECT_EQ(reply["data"]["IDCode"], "ZFY-SIM-0001");
  // The filler is a member of the object and not bytes behind it, which is why the reply still
  // parses and its prefix still matches.
  EXPECT_TRUE(reply["pad"].isString());
}

TEST_F(CommandServiceTest, OnlyNamedMethodsMisbehave) {
  Misbehaviour m;
  m.silent = true;
  // The other messages keep their normal replies, and so does the garbage line, which has no
  // method that could match.
  m.only_methods = {"GetIDCode", "WriteZFYInfo"};
  StartService(m);
  const auto plans = session_->Feed(
      std::string(kGetIdCode) + kLogin + "garbage\n" +
      "{\"data\":{\"password\":\"123456\",\"serial\":\"9\",\"user_no\":\"8\","
      "\"user_name\":\"n\",\"unit_no\":\"7\",\"unit_name\":\"u\"},"
      "\"method\":\"WriteZFYInfo\",\"seq\":4}\n");
  // A silenced request still takes its place in the list, as a plan with kNothing, whereas a
  // heartbeat gives no plan at all. So four lines give four plans in the order they came.
  ASSERT_EQ(plans.size(), 4u);
  EXPECT_EQ(plans[0].action, ReplyPlan::Action::kNothing);
  EXPECT_EQ(ReplyOf(plans[1])["method"], "Init_Device");
  EXPECT_EQ(ReplyOf(plans[2])["errCode"], kBadRequest);
  EXPECT_EQ(plans[3].action, ReplyPlan::Action::kNothing);
  // The request was carried out; only its reply was lost.
  EXPECT_EQ(store_->Get().record.serial, "9");
}

}  // namespace
}  // namespace recsim
