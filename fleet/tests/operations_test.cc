// SPDX-License-Identifier: Apache-2.0
// The work on one recorder over a fake of the core's Recorder: what a raw
// message's reply counts as, the audit that stops a change it cannot
// record, the verification of a write, and a run over several recorders.
#include "fleet/operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "fake_recorder.h"
#include "fleet/run_on_each.h"
#include "temp_dir.h"

namespace velkor::fleet {
namespace {

using ::testing::ElementsAre;
using testing::FakeSource;
using ::testing::HasSubstr;
using velkor::testing::TempDir;

// Runs the fleet's operations against in-memory recorders and a real audit database in a temporary
// folder. An operation gets a recorder and a ChangeGate, which joins the claims to the audit; the
// tests then compare three things: the report returned, the audit rows written, and what the fake
// device counted. A change that goes through leaves two rows, one with the record before and one
// with the outcome, while a question or a refused change leaves none. The last tests add
// RunOnEach, which spreads an operation over several recorders and can be stopped. The password is
// the one a fake device has by default.
constexpr char kPassword[] = "123456";

// The same record whatever the recorder holds.
std::function<Record(const Record&)> Fixed(Record record) {
  // The record is captured by value, because the returned function is used after this parameter is
  // gone.
  return [record](const Record&) { return record; };
}

class OperationsTest : public ::testing::Test {
 protected:
  AuditLog& Audit() { return audit_.value(); }
  // The tests rely on the oldest row coming first: the row holding the record before at 0, the
  // outcome at 1.
  std::vector<AuditRow> Rows() { return Audit().History(std::nullopt).value(); }
  // Another program drops the audit table: no row can be written.
  void BreakAudit() {
    sqlite3* db = nullptr;
    // A second connection to the same file, so audit_ stays open and fails only when it next
    // writes a row. A failed ASSERT here leaves this helper, not the test that called it.
    ASSERT_EQ(sqlite3_open(folder_.File("audit.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE audit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  RawRequest Request(const std::string& text) { return ParseRawRequest(text).value(); }

  TempDir folder_;
  Result<AuditLog> audit_ = AuditLog::Open(folder_.File("audit.db"), "ann");
  FakeSource source_;
  std::vector<std::string> waited_;
  // The fake uses only the callback: it never waits the 30 seconds, but calls it at once when the
  // device is claimed elsewhere, which fills waited_.
  std::unique_ptr<RecorderClaims> claims_ = source_.NewClaims(
      {"velkorctl", std::chrono::seconds(30),
       [this](const std::string& serial, const std::string&) { waited_.push_back(serial); }, nullptr});
  // Declared last because it is built from the claims and the audit above. It has no stop request;
  // the test of a stopped run makes its own gate.
  ChangeGate gate_{*claims_, Audit()};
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
    // The position in the array names the device, r0 to r5, so each case has its own reply and its
    // own list of sent messages.
    const std::string serial = "r" + std::to_string(&c - cases);
    source_.Add(serial).reply = c.reply;
    auto recorder = source_.NewRecorder(serial);
    RecorderReport report = SendRaw(*recorder, kPassword, Request("{\"method\":\"GetIDCode\"}"), gate_);
    EXPECT_EQ(report.status.cause(), c.cause) << c.reply;
    EXPECT_EQ(report.status.recorderCode(), c.recorderCode) << c.reply;
    EXPECT_THAT(report.status.message(), HasSubstr(c.says)) << c.reply;
    ASSERT_FALSE(report.values.empty()) << c.reply;
    EXPECT_EQ(report.values.front().second.asString(), c.reply) << "the reply is shown as it came";
    // The run's password is filled in: it is never typed into the request.
    EXPECT_EQ(source_.Get(serial).sent.back(), "{\"data\":{\"password\":\"123456\"},\"method\":\"GetIDCode\"}\r\n");
  }
  // A question changes nothing: neither claimed nor audited.
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(source_.claimsTaken(), 0);
}

TEST_F(OperationsTest, ASentChangeIsClaimedAndAuditedWithTheRecordBeforeAndAfter) {
  // The default password would not do here: the default record's serial, 1234567, contains 123456,
  // so the search below would find it in recordBefore.
  const std::string password = "pw-9Xq";  // found nowhere else in a row
  source_.Add("a").password = password;
  auto recorder = source_.NewRecorder("a");
  RecorderReport report =
      SendRaw(*recorder, password, Request(R"({"method":"WriteZFYInfo","data":{"user_name":"x"}})"), gate_);
  EXPECT_TRUE(report.ok()) << report.status.ToString();
  EXPECT_EQ(source_.claimsTaken(), 1);
  std::vector<AuditRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].detail, "method WriteZFYInfo");
  // The fake only stores a raw message and does not act on it, so the record it holds now is still
  // the one from before.
  EXPECT_EQ(RecordFromJson(*rows[0].recordBefore), source_.Get("a").record);
  EXPECT_EQ(rows[1].state, "done");
  ASSERT_TRUE(rows[1].recordAfter.has_value());
  for (const AuditRow& row : rows) {
    // Fields a row lacks are read as empty text, so the search covers both rows without checking
    // each field first.
    for (const auto& text : {row.detail, row.recordBefore, row.recordAfter, row.result}) {
      EXPECT_EQ(text.value_or("").find(password), std::string::npos) << "the audit never holds the password";
    }
  }
}

// Every change, made by this run or refused because another holds the
// recorder: made only under the claim, and left alone (without an audit
// row) when the claim is not had.
TEST_F(OperationsTest, EveryChangeIsMadeUnderTheClaimAndNoneWhileAnotherHoldsIt) {
  struct Change {
    const char* name;
    std::function<RecorderReport(Recorder&, ChangeGate&)> run;
  } changes[] = {
      {"sync-time", [](Recorder& r, ChangeGate& g) { return SetClock(r, kPassword, g); }},
      {"udisk", [](Recorder& r, ChangeGate& g) { return SwitchUdisk(r, kPassword, g); }},
      {"assign",
       [](Recorder& r, ChangeGate& g) {
         // WriteAndVerify takes no password and works on a session already logged in, unlike the
         // other three changes, which are given the password.
         if (Status ready = OpenAndLogin(r, kPassword); !ready.ok()) return RecorderReport{r.serial(), "assign", ready, {}};
         return WriteAndVerify(r, Fixed({"R1", "1", "x", "1", "y"}), g);
       }},
      {"send", [this](Recorder& r, ChangeGate& g) { return SendRaw(r, kPassword, Request(R"({"method":"SetMSDC"})"), g); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::string free = std::string(change.name) + "-free";
    const std::string held = std::string(change.name) + "-held";
    source_.Add(free);
    source_.Add(held).claimedElsewhere = true;
    // The audit is shared by all the changes in this loop, so rows are counted from here: two more
    // for the free recorder, none for the held one.
    const size_t rowsBefore = Rows().size();
    EXPECT_TRUE(change.run(*source_.NewRecorder(free), gate_).ok());
    EXPECT_EQ(Rows().size(), rowsBefore + 2);

    RecorderReport refused = change.run(*source_.NewRecorder(held), gate_);
    EXPECT_EQ(refused.status.cause(), Cause::kRecorderBusy);
    EXPECT_THAT(refused.status.message(), HasSubstr(held + " is being configured by another run"));
    EXPECT_EQ(Rows().size(), rowsBefore + 2) << "no row for what was not done";
    const auto& device = source_.Get(held);
    // One sum covers the three kinds of change the device records, so a single one of them makes
    // it nonzero.
    EXPECT_EQ(device.clockSyncs + device.writes + static_cast<int>(device.udisk), 0);
    EXPECT_EQ(waited_.back(), held);
    // The fake counts a clock, disk mode or record change made without the claim instead of
    // failing it, so it has to be checked here.
    EXPECT_EQ(source_.Get(free).unclaimedChanges, 0);
  }
}

TEST_F(OperationsTest, SyncTimeSaysTheClockItSetAndItsZone) {
  source_.Add("a");
  RecorderReport report = SetClock(*source_.NewRecorder("a"), kPassword, gate_);
  ASSERT_TRUE(report.ok());
  ASSERT_FALSE(report.values.empty());
  EXPECT_EQ(report.values.front().first, "clock");
  // The fake answers with the time alone; the zone is added by SetClock, so that the reader knows
  // which clock was set.
  EXPECT_EQ(report.values.front().second.asString(), "2026-01-31 17:26:11 UTC+08:00");
}

TEST_F(OperationsTest, AChangeTheAuditCannotRecordIsNotMade) {
  source_.Add("a").record.serial = "R1";
  // Done before any change, so the row that has to come first cannot be written. The device's
  // counters at the end show that the change was given up, not made and then reported as failed.
  BreakAudit();
  auto recorder = source_.NewRecorder("a");
  RecorderReport clock = SetClock(*recorder, kPassword, gate_);
  EXPECT_EQ(clock.status.cause(), Cause::kSystem);
  EXPECT_THAT(clock.status.message(), HasSubstr("not changed: "));
  RecorderReport udisk = SwitchUdisk(*recorder, kPassword, gate_);
  EXPECT_THAT(udisk.status.message(), HasSubstr("not changed: "));
  RecorderReport write = WriteAndVerify(*recorder, Fixed({"R1", "1", "x", "1", "y"}), gate_);
  EXPECT_THAT(write.status.message(), HasSubstr("not written: "));
  EXPECT_EQ(source_.Get("a").clockSyncs, 0);
  EXPECT_FALSE(source_.Get("a").udisk);
  EXPECT_EQ(source_.Get("a").writes, 0);
}

TEST_F(OperationsTest, AWriteIsVerifiedByteForByte) {
  // Both characters take three bytes in UTF-8, so "张三" is cut to its first one. The unit name "x"
  // is one byte and survives, which leaves user_name as the only field that differs.
  source_.Add("a").keepNameBytes = 3;  // keeps "张" of "张三"
  // A copy, because the write replaces the device's record and the audit is compared with the old
  // one later.
  Record before = source_.Get("a").record;
  auto recorder = source_.NewRecorder("a");
  ASSERT_TRUE(OpenAndLogin(*recorder, kPassword).ok());
  RecorderReport report = WriteAndVerify(*recorder, Fixed({"R1", "1", "张三", "1", "x"}), gate_);
  // The fake reports the write itself as done, so this cause can only come from comparing the
  // record read back.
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
    // The name of the step serves as the serial too, so each case gets a device that fails at that
    // step alone.
    source_.Add(c.failAt).failAt = c.failAt;
    auto recorder = source_.NewRecorder(c.failAt);
    RecorderReport report = ReadInfo(*recorder, kPassword);
    EXPECT_EQ(report.status.cause(), c.cause) << c.failAt;
    // A failed read leaves no partial answer: the report is empty even when another step had
    // already given a value.
    EXPECT_TRUE(report.values.empty()) << c.failAt;
  }
}

TEST_F(OperationsTest, RunOnEachReportsInTheOrderChosenClosesEveryRecorderAndCounts) {
  source_.Add("a");
  source_.Add("b").failAt = "login";
  source_.Add("c");
  std::vector<ProgressCounts> seen;
  WorkOptions options;
  // The list has no lock, so the test relies on these calls not overlapping, although the
  // recorders may be worked on in parallel.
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
  // Only the attached recorders count towards progress: "zz" is missing from the total of 3, and
  // the one failure is the refused login of "b".
  EXPECT_EQ(seen.front().total, 3u);
  EXPECT_EQ(seen.back().done, 3u);
  EXPECT_EQ(seen.back().failed, 1u);
}

// The first Ctrl-C: what has not begun does not begin, and says so.
TEST_F(OperationsTest, AStoppedRunStartsNoRecorderAndBeginsNoChange) {
  source_.Add("a");
  source_.Add("b");
  StopRequest stop;
  // Made before the run starts, so no recorder has begun yet. The 2 is SIGINT, the signal Ctrl-C
  // sends, and is kept for signal() to give back at the end.
  stop.Request(2);
  WorkOptions options;
  options.stop = &stop;
  std::vector<RecorderReport> reports = RunOnEach(
      source_, {{"a", "b"}, {}}, "info", [](Recorder& recorder) { return ReadInfo(recorder, kPassword); }, options);
  ASSERT_EQ(reports.size(), 2u);
  for (const RecorderReport& report : reports) {
    EXPECT_EQ(report.status.cause(), Cause::kCancelled);
    EXPECT_EQ(report.status.message(), "not started: the run was stopped");
  }
  // The stop is looked at before a recorder is even made, not just before it is opened.
  EXPECT_EQ(source_.recordersMade(), 0);

  // A recorder already open when the stop came is not changed after it.
  ChangeGate stopped{*claims_, Audit(), &stop};
  RecorderReport clock = SetClock(*source_.NewRecorder("a"), kPassword, stopped);
  EXPECT_EQ(clock.status.cause(), Cause::kCancelled);
  EXPECT_EQ(source_.Get("a").clockSyncs, 0);
  EXPECT_EQ(source_.claimsTaken(), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(stop.signal(), 2);
}

// What is written is made from the record read under the claim: a serial
// another program gave the recorder after the roster was matched is kept
// where the row keeps the recorder's serial, and the audit's before is it.
TEST_F(OperationsTest, TheRecordWrittenIsMadeFromTheOneReadUnderTheClaim) {
  source_.Add("a").record.serial = "NEW0001";
  auto recorder = source_.NewRecorder("a");
  ASSERT_TRUE(OpenAndLogin(*recorder, kPassword).ok());
  // Gets the record that WriteAndVerify reads once it holds the claim, and keeps its serial. A
  // record prepared earlier could put back a serial that has changed since.
  auto keepSerial = [](const Record& held) { return Record{held.serial, "1", "x", "1", "y"}; };
  RecorderReport report = WriteAndVerify(*recorder, keepSerial, gate_);
  ASSERT_TRUE(report.ok()) << report.status.ToString();
  // The serial set on the device survives while the other four fields are replaced, so the written
  // record mixes both sources.
  EXPECT_EQ(source_.Get("a").record, (Record{"NEW0001", "1", "x", "1", "y"}));
  std::vector<AuditRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(RecordFromJson(*rows[0].recordBefore)->serial, "NEW0001");
}

}  // namespace
}  // namespace velkor::fleet
