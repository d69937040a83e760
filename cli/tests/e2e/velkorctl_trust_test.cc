// SPDX-License-Identifier: Apache-2.0
// What a unit relies on when several runs meet on the same recorders, or a
// run is cut short: the real velkorctl processes, Debian's real adb and
// recorder-sim devices, real signals.
#include <signal.h>

#include <algorithm>
#include <map>
#include <thread>

#include "e2e_fixture.h"
#include "fleet/audit_log.h"
#include "fleet/forward_notes.h"
#include "platform/env.h"

namespace velkorctl::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The record in the newest finished assign row of each recorder.
std::map<std::string, velkor::Record> NewestAssigned(const std::vector<AuditRow>& rows) {
  std::map<std::string, velkor::Record> newest;
  for (const AuditRow& row : rows) {  // oldest first
    if (row.operation != "assign" || row.state != "done" || !row.recordAfter) continue;
    newest[row.serial] = *velkor::fleet::RecordFromJson(*row.recordAfter);
  }
  return newest;
}

velkor::Record RecordOf(const Json::Value& state) {
  const Json::Value& r = state["record"];
  return {r["serial"].asString(), r["user_no"].asString(), r["user_name"].asString(), r["unit_no"].asString(),
          r["unit_name"].asString()};
}

class TwoRunsAtOnce : public VelkorctlEndToEnd {
 protected:
  TwoRunsAtOnce() : VelkorctlEndToEnd(16321) {}

  std::string Roster(const std::string& name, const std::string& person) {
    std::string text = "serial,user_no,user_name,unit_no,unit_name\n";
    for (int i = 0; i < kRecorders; ++i) {
      text += "R00000" + std::to_string(i) + "," + std::to_string(i) + "," + person + ",1," + name + "\n";
    }
    WriteFile(dir_.File(name + ".csv"), text);
    return dir_.File(name + ".csv");
  }
};

// Two assigns on the same eight recorders at the same moment, round after
// round: both end well (one waits for the other recorder by recorder), and
// the audit's newest finished row of each recorder is what it holds.
TEST_F(TwoRunsAtOnce, TheAuditsNewestRowOfEachRecorderIsWhatItHolds) {
  StartRecorders();
  const std::string first = Roster("east", "欧阳娜娜");
  const std::string second = Roster("west", "白龙马");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto a = Start({"assign", "--roster", first, "--json"}, "a");
    auto b = Start({"assign", "--roster", second, "--json"}, "b");
    EXPECT_EQ(a->Wait(std::chrono::seconds(120)), 0) << ReadFile(dir_.File("a.err"));
    EXPECT_EQ(b->Wait(std::chrono::seconds(120)), 0) << ReadFile(dir_.File("b.err"));
    std::vector<AuditRow> rows = History();
    std::map<std::string, velkor::Record> newest = NewestAssigned(rows);
    for (auto& recorder : recorders_) {
      ASSERT_EQ(newest.count(recorder->serial()), 1u) << recorder->serial();
      EXPECT_EQ(newest[recorder->serial()], RecordOf(recorder->State())) << recorder->serial();
    }
    // Each change's rows stand together: a recorder's started row is
    // followed by its own end before the recorder's next started row.
    std::map<std::string, std::int64_t> open;
    for (const AuditRow& row : rows) {
      if (row.state == "started") {
        EXPECT_EQ(open.count(row.serial), 0u) << "two changes of " << row.serial << " at once (row " << row.id << ")";
        open[row.serial] = row.id;
      } else {
        EXPECT_EQ(open[row.serial], row.startedId.value_or(-1)) << row.serial;
        open.erase(row.serial);
      }
    }
  }
  EXPECT_EQ(Forwards(), "");
}

class KilledRun : public VelkorctlEndToEnd {
 protected:
  KilledRun() : VelkorctlEndToEnd(16322) {}
};

// A run reaches each recorder on a stream of the adb server's own, which
// ends with its process: a run killed outright leaves no forward. Forwards
// that a killed run did leave (one that had to forward with the adb
// program, or an older velkorctl) are noted in the runtime folder; the
// next run removes them before it makes its own, and says how many.
TEST_F(KilledRun, LeavesNoForwardAndTheNextRunRemovesForwardsADeadRunNoted) {
  StartRecorders([](int) { return std::vector<std::string>{"--reply-delay", "6000", "--only-method", "GetZFYInfo"}; });
  auto killed = Start({"info", "--all"}, "killed");
  ASSERT_TRUE(AllAsked("GetZFYInfo"));
  killed->Signal(SIGKILL);
  ASSERT_EQ(killed->Wait(std::chrono::seconds(10)), 128 + SIGKILL);
  EXPECT_EQ(Forwards(), "");

  // The note a run killed while it held a forward of each recorder leaves.
  std::map<std::uint16_t, std::string> left;
  for (auto& recorder : recorders_) {
    std::string port = adb_.Adb({"-s", recorder->serial(), "forward", "tcp:0", "tcp:9000"}).output;
    left[static_cast<std::uint16_t>(std::stoi(port))] = recorder->serial();
  }
  auto folder = velkor::platform::DefaultEnv().RuntimeFolder();
  ASSERT_TRUE(folder.ok()) << folder.status().ToString();
  WriteFile(folder.value() + "/forwards-" + std::to_string(killed->pid()), velkor::fleet::ForwardNoteText(left));
  ASSERT_NE(Forwards(), "");

  Result next = Run({"devices"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_THAT(next.err, HasSubstr("removed " + std::to_string(kRecorders) + " forwards left by runs that were killed"));
  EXPECT_EQ(Forwards(), "");
}

class InterruptedWrites : public VelkorctlEndToEnd {
 protected:
  InterruptedWrites() : VelkorctlEndToEnd(16323) {}
};

// The first Ctrl-C while recorders are written: the writes under way end
// and are audited, no other recorder is started, the table says what was
// done, and the run ends as a Ctrl-C does.
TEST_F(InterruptedWrites, WhatWasUnderWayEndsAndIsReportedAndNothingNewStarts) {
  StartRecorders([](int) { return std::vector<std::string>{"--reply-delay", "3000", "--only-method", "WriteZFYInfo"}; });
  std::string text = "serial,user_no,user_name,unit_no,unit_name\n";
  for (int i = 0; i < kRecorders; ++i) text += "R00000" + std::to_string(i) + ",7,n,2,u\n";
  WriteFile(dir_.File("roster.csv"), text);
  auto child = Start({"assign", "--roster", dir_.File("roster.csv"), "--jobs", "2"}, "run");
  ASSERT_TRUE(velkor::testing::Eventually(
      [&] {
        auto rows = History();
        return std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.state == "started"; }) >= 2;
      },
      std::chrono::seconds(60)));
  child->Signal(SIGINT);
  EXPECT_EQ(child->Wait(std::chrono::seconds(60)), 128 + SIGINT) << ReadFile(dir_.File("run.err"));
  const std::string table = ReadFile(dir_.File("run.out"));
  EXPECT_THAT(table, HasSubstr("not started: the run was stopped")) << table;

  std::vector<AuditRow> rows = History();
  int started = 0, ended = 0;
  for (const AuditRow& row : rows) (row.state == "started" ? started : ended)++;
  EXPECT_EQ(started, ended) << "every write begun has its end row";
  EXPECT_LT(started, kRecorders) << "no recorder was started after the Ctrl-C";
  // Every recorder written holds what its row says; the others are as they were.
  std::map<std::string, velkor::Record> newest = NewestAssigned(rows);
  for (auto& recorder : recorders_) {
    velkor::Record held = RecordOf(recorder->State());
    if (newest.count(recorder->serial()) != 0) {
      EXPECT_EQ(newest[recorder->serial()], held) << recorder->serial();
    } else {
      EXPECT_EQ(held.user_name, "old") << recorder->serial();
    }
  }
  EXPECT_EQ(Forwards(), "");
}

}  // namespace
}  // namespace velkorctl::e2e
