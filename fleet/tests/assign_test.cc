// SPDX-License-Identifier: Apache-2.0
// Assigning a roster over fakes of the core's Recorder: which recorder
// each row reaches, and the report for every row and recorder that is not
// written.
#include "fleet/assign.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_recorder.h"
#include "temp_dir.h"

namespace velkor::fleet {
namespace {

using testing::FakeSource;
using ::testing::HasSubstr;
using velkor::testing::TempDir;

// Runs AssignRoster on fake recorders with a real audit database in a temporary folder. Rosters
// are built as CSV text and go through ParseRoster, so the meaning of the header's columns is
// tested along with the matching. Assign takes a selection written by hand, while AssignAttached
// derives it with RecordersToRead from what the fake source lists. The tests then compare the
// reports, the records left on the fakes and, in places, the audit's rows.
constexpr char kPassword[] = "123456";

// The roster as the reader makes it from a file with the given header.
Roster Parsed(const std::string& text) {
  Roster roster = ParseRoster(text);
  // A mistake in a test's roster fails here by name instead of showing up later as a wrong
  // assignment. ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns
  // a value.
  for (const RosterProblem& problem : roster.problems) ADD_FAILURE() << problem.what;
  return roster;
}

Roster RosterOf(const std::vector<Record>& records) {
  std::string text = std::string(kRosterHeader) + "\n";
  for (const Record& r : records) {
    // The fields must follow the column order of kRosterHeader. Nothing is quoted, so a record
    // used here cannot hold a comma.
    text += r.serial + "," + r.user_no + "," + r.user_name + "," + r.unit_no + "," + r.unit_name + "\n";
  }
  return Parsed(text);
}

class AssignTest : public ::testing::Test {
 protected:
  // The selection's first list is the recorders to read, its second the serials asked for but not
  // attached.
  std::vector<RecorderReport> Assign(const Selection& selection, const Roster& roster) {
    return AssignOn(source_, selection, roster);
  }
  std::vector<RecorderReport> AssignOn(FakeSource& source, const Selection& selection, const Roster& roster) {
    WorkOptions options;
    // Each call overwrites the last, so after the run last_ holds the final counts.
    options.progress = [this](const ProgressCounts& counts) { last_ = counts; };
    // Declared before the gate, which is built on it, so that it is destroyed after the gate.
    std::unique_ptr<RecorderClaims> claims = source.NewClaims(ClaimOptions{});
    ChangeGate gate{*claims, audit_.value()};
    return AssignRoster(source, selection, roster, kPassword, gate, options);
  }
  // As velkorctl runs it: the recorders to read chosen from what is attached.
  std::vector<RecorderReport> AssignAttached(FakeSource& source, const Roster& roster,
                                             const std::vector<std::string>& asked = {}) {
    // With asked empty, the roster decides which of the attached recorders are read.
    return AssignOn(source, RecordersToRead(source.ListAttached().value(), asked, roster), roster);
  }
  // Gives the first report with this serial, as a reference into reports, which must outlive it. A
  // second report for the same serial would go unseen here, so tests check the size as well.
  const RecorderReport& For(const std::vector<RecorderReport>& reports, const std::string& serial) {
    for (const RecorderReport& report : reports) {
      if (report.serial == serial) return report;
    }
    // Static, so the reference returned stays valid; the test has already failed and goes on with
    // a blank report.
    static const RecorderReport none;
    ADD_FAILURE() << "no report for " << serial;
    return none;
  }

  // Comes before audit_, whose file lies inside it: members are destroyed in reverse order, so the
  // log closes before its folder goes.
  TempDir folder_;
  Result<AuditLog> audit_ = AuditLog::Open(folder_.File("audit.db"), "ann");
  FakeSource source_;
  ProgressCounts last_;
};

// The names are not ASCII, so a byte lost between the roster and the recorder would break the
// comparison of records.
const Record kFirst{"R1", "1", "张三", "1", "x"};
const Record kSecond{"R2", "2", "李四", "2", "y"};

TEST_F(AssignTest, EachRowReachesTheRecorderOfItsAdbSerialOrOfItsRecordSerial) {
  source_.Add("emulator-5554").record.serial = "R1";
  // No serial in its record, so the adb serial alone can match the row R2; the write then fills
  // the record's serial in.
  source_.Add("R2").record.serial = "";
  source_.Add("other").record.serial = "ZZ";
  auto reports = Assign({{"emulator-5554", "R2", "other"}, {}}, RosterOf({kFirst, kSecond}));
  // Two rows, two reports: "other", which no row names, is read but gets no report.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].ok()) << reports[0].status.ToString();
  EXPECT_TRUE(reports[1].ok()) << reports[1].status.ToString();
  EXPECT_EQ(source_.Get("emulator-5554").record, kFirst);
  EXPECT_EQ(source_.Get("R2").record, kSecond);
  EXPECT_EQ(source_.Get("other").writes, 0);
  // The recorder that was read and not written has to be closed too.
  EXPECT_EQ(source_.openRecorders(), 0);
  EXPECT_EQ(last_.done, 2u) << "the progress counts the writes";
  EXPECT_EQ(last_.total, 2u);
}

// A recorder no other program holds is claimed before its record is read,
// so what the audit keeps as "before" is what the write replaced, with one
// read; one that no row takes is let go before anything is written; one
// held elsewhere at its read is read again under the claim its write waits
// for. Those claimed first are written first, so a run never waits for a
// claim while it holds another.
TEST_F(AssignTest, ARecorderFreeWhenItIsReadIsClaimedBeforeTheReadAndWrittenWithoutReadingAgain) {
  source_.Add("held").record.serial = "R2";
  // The first attempt to claim it fails, so its first read happens without a claim.
  source_.Get("held").heldAtFirstTry = true;
  source_.Add("free").record.serial = "R1";
  source_.Add("nobody's").record.serial = "R9";
  WorkOptions one;
  // One job at a time makes the order of the writes below predictable.
  one.jobs = 1;
  std::unique_ptr<RecorderClaims> claims = source_.NewClaims(ClaimOptions{});
  ChangeGate gate{*claims, audit_.value()};
  auto reports = AssignRoster(source_, {{"held", "free", "nobody's"}, {}}, RosterOf({kFirst, kSecond}), kPassword,
                              gate, one);

  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].serial, "held") << "the reports keep the recorders' order";
  EXPECT_TRUE(reports[0].ok()) << reports[0].status.ToString();
  EXPECT_TRUE(reports[1].ok()) << reports[1].status.ToString();
  // "held" comes first in the selection but is written last, because it was not claimed when it
  // was read.
  EXPECT_EQ(source_.writeOrder, (std::vector<std::string>{"free", "held"}));
  EXPECT_EQ(source_.claimedAtFirstWrite, (std::vector<std::string>{"free"})) << "nobody's was let go";

  // "free" is read once under its claim and once to check the write: 2 and 2. "held" is read
  // unclaimed, again under its claim and once after the write: 3 and 2. "nobody's" is read under a
  // claim and then released: 1 and 1.
  struct Expected {
    const char* serial;
    int reads;  // the write's read-back among them
    int claimedReads;
  } expected[] = {{"free", 2, 2}, {"held", 3, 2}, {"nobody's", 1, 1}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.serial);
    const testing::FakeDevice& device = source_.Get(e.serial);
    EXPECT_EQ(device.reads, e.reads);
    EXPECT_EQ(device.claimedReads, e.claimedReads);
    EXPECT_EQ(device.unclaimedChanges, 0);
    EXPECT_FALSE(device.claimed) << "released";
  }
  EXPECT_EQ(source_.waitsTold(), std::vector<std::string>()) << "held was free again when its write claimed it";
  // The audit's before is the record each write replaced.
  const std::vector<AuditRow> rows = audit_.value().History(std::nullopt).value();
  for (const AuditRow& row : rows) {
    // The record before a change is handed over when the change starts, so the rows that end one
    // are passed over.
    if (row.state != "started") continue;
    EXPECT_THAT(*row.recordBefore, HasSubstr(row.serial == "free" ? "\"R1\"" : "\"R2\"")) << row.serial;
  }
}

TEST_F(AssignTest, ASerialAskedForButNotAttachedIsReportedOnce) {
  source_.Add("a").record.serial = "R1";
  // X is not in the roster; R2 is, and is asked for too.
  auto reports = Assign({{"a"}, {"X", "R2"}}, RosterOf({kFirst, kSecond}));
  // One each for a, X and R2. R2 is missing twice over, as a serial asked for and as the serial of
  // a row, and a second report for it would make four.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(For(reports, "a").ok());
  EXPECT_EQ(For(reports, "X").status.cause(), Cause::kNoDevice);
  EXPECT_EQ(For(reports, "X").status.message(), "not attached");
  EXPECT_EQ(For(reports, "R2").status.message(), "not attached");
}

TEST_F(AssignTest, ARowTwoRecordersClaimIsWrittenToNeither) {
  source_.Add("a").record.serial = "R1";
  source_.Add("b").record.serial = "R1";
  auto reports = Assign({{"a", "b"}, {}}, RosterOf({kFirst}));
  // The single report is for the row; the two recorders get none of their own.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status.cause(), Cause::kSeveralDevices);
  EXPECT_THAT(reports[0].status.message(), HasSubstr("more than one recorder (a, b): none was written"));
  EXPECT_EQ(source_.Get("a").writes + source_.Get("b").writes, 0);
}

TEST_F(AssignTest, ARecorderThatCannotBeReadKeepsItsCauseAndItsRowIsNotClaimed) {
  source_.Add("a").failAt = "read";
  source_.Add("b").failAt = "login";
  auto reports = Assign({{"a", "b"}, {}}, RosterOf({kFirst}));
  // Two recorders that failed and one row. Neither recorder's serial is known, so R1 might be on
  // one of them, and the row's message has to allow for that.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(For(reports, "a").status.cause(), Cause::kNoReply);
  EXPECT_THAT(For(reports, "a").status.message(), HasSubstr("reading its record failed"));
  EXPECT_EQ(For(reports, "b").status.cause(), Cause::kWrongPassword);
  EXPECT_EQ(For(reports, "R1").status.message(), "not attached (or on a recorder that could not be read)");
  // Both failures come before any change starts, so there is no started row either.
  EXPECT_EQ(audit_.value().History(std::nullopt).value().size(), 0u) << "nothing was written, nothing audited";
}

TEST_F(AssignTest, ARowNamedByAdbSerialNotAttachedIsPlainlyNotAttachedBesideAnUnreadRecorder) {
  source_.Add("emulator-5554").failAt = "read";
  auto reports = AssignAttached(source_, Parsed("adb_serial,user_no,user_name,unit_no,unit_name\n"
                                                "emulator-5554,1,a,1,b\n"
                                                "emulator-5556,2,c,2,d\n"));
  // The first row and the recorder it names share one report, the failed read; the second row has
  // its own.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_THAT(For(reports, "emulator-5554").status.message(), HasSubstr("reading its record failed"));
  EXPECT_EQ(For(reports, "emulator-5556").status.cause(), Cause::kNoDevice);
  EXPECT_EQ(For(reports, "emulator-5556").status.message(), "not attached")
      << "no unread recorder can be the one adb lists under another serial";
}

// Each serial column against one fleet: which recorder a row reaches and
// the serial its record holds afterwards. A recorder is never given the
// serial that names it through adb.
TEST_F(AssignTest, SerialColumnsReachTheirRecorderAndWriteTheRecordSerialOnlyFromAColumnMeantForIt) {
  // For example, "HELD002" under serial matches the record of emulator-5556, which becomes
  // {HELD002, 7, new, 7, new}. Under adb_serial the same text matches none of the three adb
  // serials, so nothing is written.
  struct Case {
    const char* name;
    std::string roster;
    std::string reached;      // the adb serial of the recorder written; empty: none
    std::string serialAfter;  // its record's serial afterwards
  } cases[] = {
      {"serial naming the adb serial keeps the record's", std::string(kRosterHeader) + "\nemulator-5554,7,new,7,new\n",
       "emulator-5554", "HELD001"},
      {"serial naming the record's serial", std::string(kRosterHeader) + "\nHELD002,7,new,7,new\n", "emulator-5556",
       "HELD002"},
      {"serial naming a short adb serial writes it, as it always has",
       std::string(kRosterHeader) + "\nR000003,7,new,7,new\n", "R000003", "R000003"},
      {"adb_serial keeps the record's", "adb_serial,user_no,user_name,unit_no,unit_name\nemulator-5554,7,new,7,new\n",
       "emulator-5554", "HELD001"},
      {"adb_serial never names a record's serial",
       "adb_serial,user_no,user_name,unit_no,unit_name\nHELD002,7,new,7,new\n", "", ""},
      {"adb_serial with record_serial writes record_serial",
       "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\nemulator-5554,R000009,7,new,7,new\n",
       "emulator-5554", "R000009"},
      {"record_serial names the record's serial",
       "record_serial,user_no,user_name,unit_no,unit_name\nHELD002,7,new,7,new\n", "emulator-5556", "HELD002"},
      {"record_serial never names an adb serial",
       "record_serial,user_no,user_name,unit_no,unit_name\nR000003,7,new,7,new\n", "", ""},
  };
  for (const Case& c : cases) {
    // A new fleet for each case, so one case's write cannot change what the next one matches.
    FakeSource fleet;
    fleet.Add("emulator-5554").record.serial = "HELD001";
    fleet.Add("emulator-5556").record.serial = "HELD002";
    // Its record has no serial, so R000003 can reach it through adb alone.
    fleet.Add("R000003").record.serial = "";
    auto reports = AssignAttached(fleet, Parsed(c.roster));
    ASSERT_EQ(reports.size(), 1u) << c.name;
    // A row that reaches no recorder must still be reported, and all three recorders must be left
    // untouched.
    if (c.reached.empty()) {
      EXPECT_EQ(reports[0].status.cause(), Cause::kNoDevice) << c.name;
      for (const char* serial : {"emulator-5554", "emulator-5556", "R000003"})
        EXPECT_EQ(fleet.Get(serial).writes, 0) << c.name << ": " << serial;
      continue;
    }
    EXPECT_TRUE(reports[0].ok()) << c.name << ": " << reports[0].status.ToString();
    EXPECT_EQ(reports[0].serial, c.reached) << c.name;
    // Comparing the whole record checks both halves: the user and unit come from the row, the
    // serial from the rule under test.
    EXPECT_EQ(fleet.Get(c.reached).record, (Record{c.serialAfter, "7", "new", "7", "new"})) << c.name;
  }
}

// A roster whose rows all name adb serials reads only the recorders they
// name; any row that may name a record's serial needs every recorder read.
TEST_F(AssignTest, OnlyTheRecordersARosterNamesByAdbSerialAreOpened) {
  struct Case {
    const char* name;
    std::string roster;
    std::vector<std::string> asked;  // -s
    // How many of the four recorders are made for the run. A row that may name a record's serial
    // gives 4, since any of them might hold it; with -s it is the 2 asked for, though one row
    // names one of them.
    int opened;
  } cases[] = {
      {"a 1-row adb_serial roster", "adb_serial,user_no,user_name,unit_no,unit_name\nemulator-5556,7,n,7,n\n", {}, 1},
      {"a 1-row roster of today's header with an emulator serial",
       std::string(kRosterHeader) + "\nemulator-5556,7,n,7,n\n",
       {},
       1},
      {"adb_serial with record_serial",
       "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\nemulator-5556,R1,7,n,7,n\n",
       {},
       1},
      {"a row naming one not attached opens none for it",
       "adb_serial,user_no,user_name,unit_no,unit_name\nemulator-5556,7,n,7,n\nemulator-9999,8,m,8,m\n",
       {},
       1},
      {"-s chooses what is read",
       "adb_serial,user_no,user_name,unit_no,unit_name\nemulator-5556,7,n,7,n\n",
       {"emulator-5556", "emulator-5558"},
       2},
      {"a serial that may be a record's", std::string(kRosterHeader) + "\nHELD002,7,n,7,n\n", {}, 4},
      {"record_serial", "record_serial,user_no,user_name,unit_no,unit_name\nHELD002,7,n,7,n\n", {}, 4},
  };
  for (const Case& c : cases) {
    FakeSource fleet;
    for (const char* serial : {"emulator-5554", "emulator-5556", "emulator-5558", "emulator-5560"}) {
      // HELD002 sits on emulator-5556 alone, so rows naming either serial end at the same recorder
      // and the checks below fit all cases. The std::string makes this a comparison of text, not
      // of pointers.
      fleet.Add(serial).record.serial = serial == std::string("emulator-5556") ? "HELD002" : "OTHER";
    }
    auto reports = AssignAttached(fleet, Parsed(c.roster), c.asked);
    EXPECT_EQ(fleet.recordersMade(), c.opened) << c.name;
    EXPECT_TRUE(For(reports, "emulator-5556").ok()) << c.name;
    EXPECT_EQ(fleet.Get("emulator-5556").record.user_name, "n") << c.name;
  }
}

// "a" is attached but no row names it, so it is in neither list. "b2" begins like the attached "b"
// and is still not attached: serials match whole. The missing ones keep the roster's order.
TEST(RecordersToReadTest, AdbSerialRowsNotAttachedAreReportedAsSuch) {
  std::vector<ListedDevice> attached = {{"a", "device", ""}, {"b", "offline", ""}};
  Roster roster = Parsed("adb_serial,user_no,user_name,unit_no,unit_name\nb,1,x,1,y\nz,2,x,2,y\nb2,3,x,3,y\n");
  Selection selection = RecordersToRead(attached, {}, roster);
  EXPECT_EQ(selection.chosen, std::vector<std::string>{"b"}) << "an offline one is read: its failure is reported";
  EXPECT_EQ(selection.notAttached, (std::vector<std::string>{"z", "b2"}));
}

}  // namespace
}  // namespace velkor::fleet
