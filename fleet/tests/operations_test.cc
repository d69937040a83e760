// SPDX-License-Identifier: Apache-2.0
// The work on one recorder over a fake of the core's Recorder: what a raw
// message's reply counts as, the audit that stops a change it cannot
// record, the verification of a write, and a run over several recorders.
#include "fleet/operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fake_recorder.h"
#include "fleet/run_on_each.h"
#include "temp_dir.h"

namespace velkor::fleet {
namespace {

using ::testing::ElementsAre;
using testing::FakeSource;
using ::testing::HasSubstr;
using velkor::testing::TempDir;

constexpr char kPassword[] = "123456";

class OperationsTest : public ::testing::Test {
 protected:
  AuditLog& Audit() { return audit_.value(); }
  std::vector<AuditRow> Rows() { return Audit().History(std::nullopt).value(); }
  // Another program drops the audit table: no row can be written.
  void BreakAudit() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.File("audit.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE audit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  TempDir folder_;
  Result<AuditLog> audit_ = AuditLog::Open(folder_.File("audit.db"), "ann");
  FakeSource source_;
};

TEST_F(OperationsTest, ARawMessageSucceedsOnlyWithErrCode200) {
  struct Case {
    const char* reply;
    Cause cause;
    int recorderCode;
    const char* says;
  } cases[] = {
      {"{\"errCode\":200}", Cause::kOk, 0, ""},
      {"{\"errCode\":400,\"msg\":\"bad\"}", Cause::kRefusedByRecorder, 400, "errCode 400"},
      {"{\"errCode\":\"200\"}", Cause::kRefusedByRecorder, 0, "errCode \"200\""},
      {"{\"method\":\"GetIDCode\"}", Cause::kRefusedByRecorder, 0, "errCode (none)"},
      {"not json", Cause::kReplyMalformed, 0, "not a JSON object"},
      {"[200]", Cause::kReplyMalformed, 0, "not a JSON object"},
  };
  for (const Case& c : cases) {
    const std::string serial = "r" + std::to_string(&c - cases);
    source_.Add(serial).reply = c.reply;
    auto recorder = source_.NewRecorder(serial);
    RecorderReport report = SendRaw(*recorder, kPassword, "{\"method\":\"GetIDCode\"}", Audit());
    EXPECT_EQ(report.status.cause(), c.cause) << c.reply;
    EXPECT_EQ(report.status.recorderCode(), c.recorderCode) << c.reply;
    EXPECT_THAT(report.status.message(), HasSubstr(c.says)) << c.reply;
    ASSERT_FALSE(report.values.empty()) << c.reply;
    EXPECT_EQ(report.values.front().second.asString(), c.reply) << "the reply is shown as it came";
    EXPECT_EQ(source_.Get(serial).sent.back(), "{\"method\":\"GetIDCode\"}\r\n");
  }
  std::vector<AuditRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2 * std::size(cases));
  EXPECT_EQ(rows[0].detail, "method GetIDCode");
  EXPECT_EQ(rows[3].cause, "refused by the recorder");
}

TEST_F(OperationsTest, AChangeTheAuditCannotRecordIsNotMade) {
  source_.Add("a").record.serial = "R1";
  BreakAudit();
  auto recorder = source_.NewRecorder("a");
  RecorderReport clock = SetClock(*recorder, kPassword, Audit());
  EXPECT_EQ(clock.status.cause(), Cause::kSystem);
  EXPECT_THAT(clock.status.message(), HasSubstr("not changed: "));
  RecorderReport udisk = SwitchUdisk(*recorder, kPassword, Audit());
  EXPECT_THAT(udisk.status.message(), HasSubstr("not changed: "));
  RecorderReport write = WriteAndVerify(*recorder, source_.Get("a").record, {"R1", "1", "x", "1", "y"}, Audit());
  EXPECT_THAT(write.status.message(), HasSubstr("not written: "));
  EXPECT_EQ(source_.Get("a").clockSyncs, 0);
  EXPECT_FALSE(source_.Get("a").udisk);
  EXPECT_EQ(source_.Get("a").writes, 0);
}

TEST_F(OperationsTest, AWriteIsVerifiedByteForByte) {
  source_.Add("a").keepNameBytes = 3;  // keeps "张" of "张三"
  Record before = source_.Get("a").record;
  auto recorder = source_.NewRecorder("a");
  ASSERT_TRUE(OpenAndLogin(*recorder, kPassword).ok());
  RecorderReport report = WriteAndVerify(*recorder, before, {"R1", "1", "张三", "1", "x"}, Audit());
  EXPECT_EQ(report.status.cause(), Cause::kRefusedByRecorder);
  EXPECT_EQ(report.status.message(), "user_name reads back as \"张\", not \"张三\"");
  EXPECT_EQ(report.values.back().first, "verified");
  EXPECT_FALSE(report.values.back().second.asBool());
  std::vector<AuditRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(RecordFromJson(*rows[0].recordBefore), before);
  EXPECT_EQ(rows[1].state, "failed");
  EXPECT_EQ(RecordFromJson(*rows[1].recordAfter)->user_name, "张") << "what the recorder holds is kept";
}

TEST_F(OperationsTest, FailuresKeepTheCauseOfTheStepThatFailed) {
  struct Case {
    const char* failAt;
    Cause cause;
  } cases[] = {
      {"open", Cause::kOffline}, {"login", Cause::kWrongPassword}, {"id", Cause::kNoReply}, {"read", Cause::kNoReply}};
  for (const Case& c : cases) {
    source_.Add(c.failAt).failAt = c.failAt;
    auto recorder = source_.NewRecorder(c.failAt);
    RecorderReport report = ReadInfo(*recorder, kPassword);
    EXPECT_EQ(report.status.cause(), c.cause) << c.failAt;
    EXPECT_TRUE(report.values.empty()) << c.failAt;
  }
}

TEST_F(OperationsTest, RunOnEachReportsInTheOrderChosenClosesEveryRecorderAndCounts) {
  source_.Add("a");
  source_.Add("b").failAt = "login";
  source_.Add("c");
  std::vector<ProgressCounts> seen;
  WorkOptions options;
  options.progress = [&](const ProgressCounts& counts) { seen.push_back(counts); };
  std::vector<RecorderReport> reports = RunOnEach(
      source_, {{"c", "a", "b"}, {"zz"}}, "info", [](Recorder& recorder) { return ReadInfo(recorder, kPassword); },
      options);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].serial, "c");
  EXPECT_TRUE(reports[1].ok());
  EXPECT_EQ(reports[2].status.cause(), Cause::kWrongPassword);
  EXPECT_EQ(reports[3].serial, "zz");
  EXPECT_EQ(reports[3].status.cause(), Cause::kNoDevice);
  EXPECT_EQ(reports[3].status.message(), "not attached");
  EXPECT_EQ(source_.openRecorders(), 0);
  ASSERT_EQ(seen.size(), 4u) << "the start, then each of the three";
  EXPECT_EQ(seen.front().done, 0u);
  EXPECT_EQ(seen.front().total, 3u);
  EXPECT_EQ(seen.back().done, 3u);
  EXPECT_EQ(seen.back().failed, 1u);
}

}  // namespace
}  // namespace velkor::fleet
