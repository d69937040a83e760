// SPDX-License-Identifier: Apache-2.0
// The board's controller over the fleet's fake recorders, a listing feed
// the test drives and a host that queues what the board posts: docking,
// undocking in the middle of a job, a recorder claimed elsewhere, the
// causes as the user reads them, cancel, and the roster's checks.
#include "tool/board/fleet_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_board_host.h"
#include "fake_recorder.h"
#include "held_claims.h"
#include "temp_dir.h"

namespace dorvane::board::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using velkor::Cause;
using velkor::ListedDevice;
using velkor::Status;
using velkor::fleet::testing::FakeSource;
using velkor::testing::TempDir;

// Runs the whole controller on the test's thread, with fake recorders, a hand-driven feed and
// claims the test can hold. A test adds devices, calls Open and then List, and waits with Settled
// until the readings are in before it gives a command. What the board's workers post waits in the
// host's queue until the test pumps, so states in between can be checked without a race. Results
// are read from the lines as the user sees them, from the fake devices and from the audit file.
constexpr char kPassword[] = "123456";

// A line's cells stand in the order of the BoardColumn values, so a column's number is its index.
std::size_t Column(BoardColumn column) { return static_cast<std::size_t>(column); }

class FleetBoardTest : public ::testing::Test {
 protected:
  // The recorders' source is wrapped in HeldSource, so that claims are subject to held_. The
  // number of jobs matters to tests that need a recorder left in the queue; the default leaves
  // room for all the others use.
  void Open(std::size_t jobs = 8) {
    BoardParts parts;
    parts.source = std::make_unique<HeldSource>(fake_, held_);
    auto feed = std::make_unique<FakeFeed>();
    // The feed's address is taken before the feed moves into the parts, since the test still has
    // to drive it afterwards.
    feed_ = feed.get();
    parts.feed = std::move(feed);
    parts.auditPath = dir_.File("audit.db");
    parts.hostUser = "ann@pc-7";
    parts.jobs = jobs;
    BoardSetup setup{DORVANE_DELIVERED_CONFIG, kLanguageEnglish, kPassword};
    board_ = std::make_unique<CFleetBoard>(host_, std::move(parts), setup);
    board_->OnInitBoard();
  }
  // The attached devices as the fake source lists them, through the feed.
  void List() { feed_->Send(fake_.ListAttached().value()); }
  // Returns a copy, so the result does not change or dangle when the board rebuilds its lines.
  const BoardLine Line(const std::string& serial) {
    for (const BoardLine& line : board_->Lines()) {
      if (line.serial == serial) return line;
    }
    ADD_FAILURE() << "no line " << serial;
    return BoardLine{};
  }
  std::string Cell(const std::string& serial, BoardColumn column) { return Line(serial).cells[Column(column)]; }
  // Waits until each serial has a row that is not being read. A row whose state allows no reading
  // settles as soon as it is listed. False means that this did not happen within the host's time
  // limit.
  bool Settled(const std::vector<std::string>& serials) {
    return host_.PumpUntil([&] {
      for (const std::string& serial : serials) {
        const BoardRow* row = board_->Model().Find(serial);
        if (row == nullptr || row->reading) return false;
      }
      return true;
    });
  }
  bool JobEnds() { return host_.PumpUntil([&] { return !board_->JobUnderWay(); }); }
  // Opens the audit file separately from the board, so it sees what was really written. No filter
  // is given, so all rows come back.
  std::vector<velkor::fleet::AuditRow> Audit() {
    return velkor::fleet::AuditLog::Open(dir_.File("audit.db"), "t").value().History(std::nullopt).value();
  }

  TempDir dir_;
  FakeSource fake_;
  std::shared_ptr<ClaimHolds> held_ = std::make_shared<ClaimHolds>();
  // Not owned: the feed went to the board with its parts, so this is used only while the board
  // exists.
  FakeFeed* feed_ = nullptr;
  FakeBoardHost host_;
  // Declared last and so destroyed first: the board holds a reference to the host and uses the
  // source, the claims and the audit file, which must outlive it.
  std::unique_ptr<CFleetBoard> board_;
};

TEST_F(FleetBoardTest, DockedRecordersAppearAtOnceAndTheirValuesFollow) {
  fake_.Add("a").record.user_name = "Zhang San";
  fake_.Add("b").battery = 12;
  Open();
  ASSERT_TRUE(feed_->started);
  List();
  host_.PumpUntil([&] { return board_->Model().Rows().size() == 2; });
  // The pump stopped as soon as the listing had made the rows. Readings already finished are still
  // in the queue, so this text is certain to be seen.
  EXPECT_EQ(Cell("a", BoardColumn::kReadiness), "reading...") << "a row before its values";
  ASSERT_TRUE(Settled({"a", "b"}));
  EXPECT_EQ(Cell("a", BoardColumn::kUserName), "Zhang San");
  EXPECT_EQ(Cell("a", BoardColumn::kIdCode), "ZFY-0001");
  EXPECT_EQ(Cell("a", BoardColumn::kBattery), "87%");
  EXPECT_EQ(Cell("a", BoardColumn::kReadiness), "ready");
  EXPECT_EQ(Cell("a", BoardColumn::kStorage), "normal");
  EXPECT_EQ(Line("a").look, LineLook::kReady);
  // 12% changes the look of the line only; the summary below still counts "b" as ready.
  EXPECT_EQ(Line("b").look, LineLook::kLowBattery);
  EXPECT_EQ(board_->StatusText(), "Following docking as it happens.");
  EXPECT_EQ(FleetSummary(board_->Model().Rows(), board_->Texts()), "2 docked, 2 ready");
  fake_.Remove("b");
  List();
  ASSERT_TRUE(host_.PumpUntil([&] { return board_->Model().Find("b")->gone; }));
  EXPECT_EQ(FleetSummary(board_->Model().Rows(), board_->Texts()), "1 docked, 1 ready") << "kept current";
  // Two logins for two recorders: the second listing, which dropped "b", did not make the board
  // read "a" again.
  EXPECT_THAT(fake_.passwordsSeen(), ElementsAre(kPassword, kPassword));
}

// Twenty recorders answering while the user-interface thread is busy cost a
// few redraws, not one each: a redraw of the whole list is what blocks it.
TEST_F(FleetBoardTest, ReadingsThatArriveTogetherAreDrawnTogether) {
  constexpr std::size_t kRecorders = 20;
  std::vector<std::string> serials;
  for (std::size_t i = 0; i < kRecorders; ++i) {
    serials.push_back("r" + std::to_string(i));
    fake_.Add(serials.back());
  }
  Open(kRecorders);
  List();
  ASSERT_TRUE(host_.PumpUntil([&] { return board_->Model().Rows().size() == kRecorders; }));
  // Every reader has logged in; give them a moment to post what they read
  // while nothing is taken from the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Sleeps instead of pumping, so that the readings pile up in the host's queue. The deadline
  // keeps a reader that never logs in from hanging the test.
  while (fake_.passwordsSeen().size() < kRecorders && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Taken after the pile has formed, so the redraws for the listing are not counted.
  const int before = host_.linesChanged;
  ASSERT_TRUE(Settled(serials));
  // Twenty readings drawn one by one would give at least 20 redraws; fewer than 10 shows that they
  // were gathered.
  EXPECT_LT(host_.linesChanged - before, 10) << "one redraw per reading";
  for (const std::string& serial : serials) EXPECT_EQ(Cell(serial, BoardColumn::kReadiness), "ready") << serial;
}

// Each case stops a recorder at a different point: in its listed state, on opening, at login or
// while its ID code is read. The cell gives the cause in the user's words, with the technical
// detail in brackets after it.
TEST_F(FleetBoardTest, WhyARecorderIsNotReadyIsShownInTheUsersWords) {
  const struct {
    const char* serial;
    const char* state;
    const char* failAt;
    const char* password;
    const char* shown;
  } cases[] = {
      {"unauth", "unauthorized", "", "123456", "not authorized: allow USB debugging on the recorder (adb lists it as unauthorized)"},
      {"off", "offline", "", "123456", "offline: replug the USB cable (adb lists it as offline)"},
      {"closed", "device", "open", "123456", "offline: replug the USB cable (adb: device offline)"},
      {"pw", "device", "", "654321", "wrong password (login refused)"},
      {"silent", "device", "id", "123456", "the recorder did not answer (reading its ID code: no reply within 5 s)"},
  };
  for (const auto& c : cases) {
    velkor::fleet::testing::FakeDevice& device = fake_.Add(c.serial);
    device.state = c.state;
    device.failAt = c.failAt;
    // The board logs in with kPassword to all of them, so the one device with another password
    // refuses it.
    device.password = c.password;
  }
  Open();
  List();
  ASSERT_TRUE(Settled({"unauth", "off", "closed", "pw", "silent"}));
  for (const auto& c : cases) {
    EXPECT_EQ(Cell(c.serial, BoardColumn::kReadiness), c.shown) << c.serial;
    EXPECT_EQ(Line(c.serial).look, LineLook::kNotReady) << c.serial;
  }
  EXPECT_EQ(Cell("unauth", BoardColumn::kState), "not authorized");
  board_->SetLanguage(kLanguageChinese);
  // No pump and no new reading in between: the lines are made again from the stored status when
  // the language changes.
  EXPECT_EQ(Cell("pw", BoardColumn::kReadiness), u8"密码错误（login refused）");
}

TEST_F(FleetBoardTest, NoTwoCausesShareTheirWordsInEitherLanguage) {
  Open();
  for (int language : {kLanguageChinese, kLanguageEnglish}) {
    board_->SetLanguage(language);
    // A new set for each language, as words need to differ only within one language.
    std::set<std::string> seen;
    for (int i = 1; i <= static_cast<int>(Cause::kRecorderBusy); ++i) {
      const auto cause = static_cast<Cause>(i);
      const std::string words = board_->Texts().CauseText(cause);
      EXPECT_TRUE(seen.insert(words).second) << words << " stands for two causes";
    }
  }
}

// Holding the claim on "a" stops its job at a known point, so that the recorder can be pulled in
// the middle of it, while "b" runs through undisturbed.
TEST_F(FleetBoardTest, AnUndockedRecorderIsKeptWithItsJobsResultUntilCleared) {
  fake_.Add("a");
  fake_.Add("b");
  Open();
  List();
  ASSERT_TRUE(Settled({"a", "b"}));
  held_->Hold("a");
  board_->OnCommand(BoardCommand::kSyncClock, {"a", "b"}, false);
  // The recorder must be removed only after its job has reached the claim; sooner, it might be
  // undocked before the job had begun.
  ASSERT_TRUE(host_.PumpUntil([&] { return board_->Model().Find("a")->job.phase == JobPhase::kWaiting; }));
  fake_.Remove("a");
  List();  // pulled mid-job
  host_.PumpUntil([&] { return board_->Model().Find("a")->gone; });
  EXPECT_EQ(Cell("a", BoardColumn::kState), "undocked");
  // Set before the claim is released, since the job goes on to the clock as soon as it has the
  // claim.
  fake_.Get("a").failAt = "clock";
  held_->Release("a");
  ASSERT_TRUE(JobEnds());
  // Being gone outweighs the failed job in the look of the line; the failure shows in the cells.
  EXPECT_EQ(Line("a").look, LineLook::kGone);
  EXPECT_EQ(Cell("a", BoardColumn::kProgress), "failed");
  EXPECT_THAT(Cell("a", BoardColumn::kLastAction), HasSubstr("clock sync: the recorder refused"));
  EXPECT_EQ(Cell("b", BoardColumn::kLastAction), "clock sync: done (T1000)");
  EXPECT_EQ(board_->StatusText(), "clock sync finished: 1 done, 1 failed.");
  // Two recorders with a started and an ending row each make 4; the failed change is audited like
  // the one that succeeded.
  EXPECT_EQ(Audit().size(), 4u) << "both changes audited, started and ended";
  // Needs no chosen rows: it acts on the gone ones, and "b" stays.
  board_->OnCommand(BoardCommand::kClearGone, {}, false);
  ASSERT_EQ(board_->Lines().size(), 1u);
  EXPECT_EQ(board_->Lines()[0].serial, "b");
}

// Holds both recorders, lets one go and keeps the other past the limit, so one job shows both ways
// a wait can end.
TEST_F(FleetBoardTest, ARecorderClaimedElsewhereWaitsThenIsDoneOrGivesUp) {
  fake_.Add("a");
  fake_.Add("busy");
  Open();
  List();
  ASSERT_TRUE(Settled({"a", "busy"}));
  held_->Hold("a");
  held_->Hold("busy");
  // The last argument stands for all recorders, so the empty choice does not matter.
  board_->OnCommand(BoardCommand::kUdisk, {}, true);
  const auto waiting = [&](const char* serial) { return board_->Model().Find(serial)->job.phase == JobPhase::kWaiting; };
  // Both sides are awaited: the board's rows show the waiting phase, and the claims report two
  // waiters. Releasing or advancing earlier could miss a wait that had not begun.
  ASSERT_TRUE(host_.PumpUntil([&] { return waiting("a") && waiting("busy") && held_->Waiting() == 2; }));
  for (const char* serial : {"a", "busy"}) {
    EXPECT_EQ(Cell(serial, BoardColumn::kProgress), "waiting for velkorctl, pid 4242") << serial;
    EXPECT_EQ(Line(serial).look, LineLook::kBusy) << serial;
  }
  // One job at a time: while it runs, other changes are off and Cancel is on.
  EXPECT_FALSE(board_->CanRun(BoardCommand::kSyncClock));
  EXPECT_TRUE(board_->CanRun(BoardCommand::kCancel));
  EXPECT_EQ(fake_.Get("a").udisk, false) << "nothing is changed while another program holds it";

  // Its holder lets "a" go: the change is made, under the board's claim.
  held_->Release("a");
  ASSERT_TRUE(host_.PumpUntil([&] { return board_->Model().Find("a")->job.phase == JobPhase::kDone; }));
  EXPECT_TRUE(fake_.Get("a").udisk);
  // The device counts changes made without a claim; none may have happened.
  EXPECT_EQ(fake_.Get("a").unclaimedChanges, 0);
  EXPECT_EQ(Cell("a", BoardColumn::kStorage), "U-disk");
  EXPECT_EQ(Cell("a", BoardColumn::kProgress), "done");

  // "busy" is held on: short of the bound it still waits, past it the
  // claim gives up, naming the holder, and nothing was changed.
  held_->Advance(kBoardClaimWait - std::chrono::milliseconds(1));
  // Nothing is expected to happen, so there is no condition to wait for; the queue is run until it
  // stays quiet.
  host_.PumpQuiet();
  EXPECT_TRUE(waiting("busy")) << "given up before its bound";
  held_->Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(JobEnds());
  EXPECT_FALSE(fake_.Get("busy").udisk);
  EXPECT_EQ(Cell("busy", BoardColumn::kProgress), "failed");
  // The failed job leaves the readiness alone, because the failure lay with the claim and not with
  // the recorder.
  EXPECT_EQ(Line("busy").look, LineLook::kReady) << "a recorder that was not reached is still ready";
  EXPECT_EQ(board_->Model().Find("busy")->lastAction->result.cause(), Cause::kRecorderBusy);
  EXPECT_EQ(Cell("busy", BoardColumn::kLastAction),
            "U-disk mode: another program is configuring the recorder (busy is being configured by another run "
            "(velkorctl, pid 4242): gave up after 30 s, nothing done) (T1000)");
  EXPECT_EQ(board_->StatusText(), "U-disk mode finished: 1 done, 1 failed.");
}

// With a single job slot, "a" holds the slot while it waits for its claim and "b" is still queued,
// so one cancel meets both a job under way and one not started.
TEST_F(FleetBoardTest, CancelLetsWhatIsUnderWayFinishAndStartsNothingNew) {
  fake_.Add("a");
  fake_.Add("b");
  Open(/*jobs=*/1);
  List();
  ASSERT_TRUE(Settled({"a", "b"}));
  held_->Hold("a");
  board_->OnCommand(BoardCommand::kSyncClock, {}, true);
  ASSERT_TRUE(host_.PumpUntil([&] { return board_->Model().Find("a")->job.phase == JobPhase::kWaiting; }));
  board_->OnCommand(BoardCommand::kCancel, {}, false);
  // Checked without pumping: the text changes within OnCommand itself.
  EXPECT_THAT(board_->StatusText(), HasSubstr("Cancelling"));
  EXPECT_FALSE(board_->CanRun(BoardCommand::kCancel));
  // The claim on "a" is never released here, so the job can end only because the cancel broke off
  // the wait.
  ASSERT_TRUE(JobEnds());
  EXPECT_EQ(board_->Model().Find("b")->job.phase, JobPhase::kCancelled);
  EXPECT_EQ(fake_.Get("b").clockSyncs, 0);
  EXPECT_EQ(Cell("b", BoardColumn::kProgress), "cancelled");
  EXPECT_EQ(fake_.Get("a").clockSyncs, 0) << "a stop ends the wait for a claim: the change never began";
}

TEST_F(FleetBoardTest, ARosterIsCheckedWholeAndEveryProblemListedByLineBeforeAnythingIsWritten) {
  fake_.Add("a");
  Open();
  List();
  ASSERT_TRUE(Settled({"a"}));
  host_.rosterChoice = "/r/roster.csv";
  host_.files["/r/roster.csv"] = "serial,user_no,user_name,unit_no,unit_name\na,1,x,1,u\na,2,y,2,v\nb,1234567890,z,3,w\n";
  board_->OnCommand(BoardCommand::kAssign, {"a"}, false);
  // The roster is read and checked within OnCommand, so the box is there without pumping.
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_THAT(host_.boxes[0], HasSubstr("The roster /r/roster.csv has 2 problem(s); no recorder was written"));
  EXPECT_THAT(host_.boxes[0], HasSubstr("/r/roster.csv:3:"));
  EXPECT_THAT(host_.boxes[0], HasSubstr("/r/roster.csv:4:"));
  EXPECT_FALSE(board_->JobUnderWay());
  EXPECT_EQ(fake_.Get("a").writes, 0);

  // The host has no file under this name, so reading fails with a system error, whose words end up
  // in the box.
  host_.rosterChoice = "/r/missing.csv";
  board_->OnCommand(BoardCommand::kAssign, {"a"}, false);
  EXPECT_THAT(host_.boxes.back(),
              HasSubstr("The roster /r/missing.csv cannot be read: system error (opening /r/missing.csv: No such file"));
}

TEST_F(FleetBoardTest, AnAssignWritesTheRosterAuditsItAndShowsTheNewValues) {
  fake_.Add("a");
  fake_.Add("b");
  Open();
  List();
  ASSERT_TRUE(Settled({"a", "b"}));
  host_.rosterChoice = "/r/roster.csv";
  // The two lists differ both ways: "b" is chosen but has no row, and "zz" has a row but no
  // recorder. The first is that recorder's failure, the second a message box after the job.
  host_.files["/r/roster.csv"] = "serial,user_no,user_name,unit_no,unit_name\na,000042,Li Si,310000000002,Team\nzz,1,x,1,u\n";
  board_->OnCommand(BoardCommand::kAssign, {"a", "b"}, false);
  ASSERT_TRUE(JobEnds());
  // Waits again after the job, so that no row is still being read when its new values are checked.
  ASSERT_TRUE(Settled({"a", "b"}));
  EXPECT_EQ(Cell("a", BoardColumn::kUserName), "Li Si");
  EXPECT_EQ(Cell("a", BoardColumn::kProgress), "done");
  EXPECT_EQ(Cell("b", BoardColumn::kProgress), "failed");
  EXPECT_THAT(Cell("b", BoardColumn::kLastAction), HasSubstr("no row of the roster names this recorder"));
  EXPECT_EQ(fake_.Get("b").writes, 0);
  ASSERT_FALSE(host_.boxes.empty());
  EXPECT_EQ(host_.boxes.back(), "No recorder was found for these roster rows: zz");
  std::vector<velkor::fleet::AuditRow> audit = Audit();
  // Both rows belong to "a". For "b" nothing was begun, so it leaves no trace in the audit.
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[0].operation, "assign");
  EXPECT_EQ(audit[0].hostUser, "ann@pc-7");
  EXPECT_EQ(audit[1].state, "done");
}

TEST_F(FleetBoardTest, AJobNeedsChosenListedRowsAndOneJobRunsAtATime) {
  fake_.Add("a");
  Open();
  List();
  ASSERT_TRUE(Settled({"a"}));
  // A serial without a row counts as no choice at all, so the user is asked to choose and no job
  // starts.
  board_->OnCommand(BoardCommand::kSyncClock, {"not-listed"}, false);
  EXPECT_THAT(host_.boxes, ElementsAre("Choose recorders first, or tick \"On all recorders\"."));
  // Keeps the first job waiting, so it is sure to be under way when the second command comes.
  held_->Hold("a");
  board_->OnCommand(BoardCommand::kSyncClock, {"a"}, false);
  board_->OnCommand(BoardCommand::kUdisk, {"a"}, false);
  EXPECT_EQ(host_.boxes.back(), "Another job is under way. Wait for it to end, or click Cancel.");
  held_->Release("a");
  ASSERT_TRUE(JobEnds());
  // The second command was refused and not put off: once the first job has ended, the U-disk mode
  // is still unchanged.
  EXPECT_FALSE(fake_.Get("a").udisk);
}

TEST_F(FleetBoardTest, TrackingTroubleIsSaidUntilTheNextListing) {
  Open();
  feed_->Fail(Status::Failure(Cause::kAdbMissing, "starting adb/adb: No such file or directory"));
  host_.PumpQuiet();
  EXPECT_EQ(board_->StatusText(),
            "Docking cannot be followed: the adb program is missing (starting adb/adb: No such file or directory)");
  // Even an empty listing shows that tracking works again, so the trouble is taken back.
  feed_->Send({});
  host_.PumpQuiet();
  EXPECT_EQ(board_->StatusText(), "Following docking as it happens.");
}

TEST_F(FleetBoardTest, HistoryOfARecorderOrAPersonIsExportedAsCsv) {
  fake_.Add("a");
  fake_.Add("b");
  Open();
  List();
  ASSERT_TRUE(Settled({"a", "b"}));
  host_.rosterChoice = "/r/roster.csv";
  host_.files["/r/roster.csv"] = "serial,user_no,user_name,unit_no,unit_name\na,000042,Li Si,3,T\nb,000043,Wang,3,T\n";
  board_->OnCommand(BoardCommand::kAssign, {}, true);
  ASSERT_TRUE(JobEnds());
  // The first field picks a recorder and the second a person. The answer comes later through the
  // queue, so historyChanged tells when it is there.
  board_->OnHistory(HistoryFilter{"", "Li Si", std::nullopt, std::nullopt});
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.historyChanged > 0; }));
  // The job wrote four rows, two for each recorder; the filter leaves the two whose record names
  // Li Si.
  ASSERT_EQ(board_->HistoryLines().size(), 2u) << "the started row and its end";
  // Cells are counted from 0: 2 is the serial, 3 the operation, 4 the state and 6 the user's name.
  EXPECT_EQ(board_->HistoryLines()[1][2], "a");
  EXPECT_EQ(board_->HistoryLines()[1][6], "Li Si");
  board_->SetLanguage(kLanguageChinese);
  // The rows already loaded are worded anew; the history is not asked for again.
  EXPECT_EQ(board_->HistoryLines()[1][3], u8"分配") << "the operation in the user's words";
  EXPECT_EQ(board_->HistoryLines()[1][4], u8"完成");
  board_->SetLanguage(kLanguageEnglish);
  host_.exportChoice = "/r/history.csv";
  board_->OnExportHistory();
  EXPECT_THAT(host_.files["/r/history.csv"], HasSubstr("\r\n"));
  // The export has the audit's own name "assign" and the number with its zeros. The two commas at
  // the end are the empty cause and result of a change that succeeded.
  EXPECT_THAT(host_.files["/r/history.csv"], HasSubstr(",a,assign,done,a,000042,Li Si,3,T,,"));
  EXPECT_EQ(host_.boxes.back(), "2 row(s) exported to /r/history.csv.");

  // The counter has already moved for the first query, so the second wait compares with its
  // present value instead of 0.
  const int shown = host_.historyChanged;
  board_->OnHistory(HistoryFilter{"b", "", std::nullopt, std::nullopt});
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.historyChanged > shown; }));
  ASSERT_EQ(board_->HistoryRows().size(), 2u);
  EXPECT_EQ(board_->HistoryRows()[0].serial, "b");
}

}  // namespace
}  // namespace dorvane::board::testing
