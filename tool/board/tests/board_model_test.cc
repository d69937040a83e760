// SPDX-License-Identifier: Apache-2.0
// The board's rows driven by listings, readings and job steps.
#include "tool/board/board_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dorvane::board {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velkor::Cause;
using velkor::ListedDevice;
using velkor::Status;

// Drives a BoardModel directly, on one thread and without a host, through the three things that
// change its rows: listings, readings and job steps. TakeListing returns the serials that should
// now be read, and the tests play the reader by handing TakeReading a result of their own. Serials
// flattens the rows in their order, marking the gone ones, so one comparison covers order,
// presence and undocking.
std::vector<std::string> Serials(const BoardModel& model) {
  std::vector<std::string> serials;
  for (const BoardRow& row : model.Rows()) serials.push_back(row.adbSerial + (row.gone ? "(gone)" : ""));
  return serials;
}

// The status is left at its default, which the model takes as a reading that succeeded.
Reading ReadOk(const std::string& userName, int battery) {
  Reading reading;
  reading.idCode = "ZFY-1";
  reading.record = {"R1", "001", userName, "U1", "Unit"};
  reading.battery = battery;
  return reading;
}

// Being listed as "device" makes the readiness ok, but Ready() also needs a reading, so "a" is not
// ready yet. The second, equal listing returns nothing although no reading has come in between, so
// a reading is asked for once and not at each listing.
TEST(BoardModelTest, AListingAddsRowsAtOnceAndAsksToReadTheReadyOnes) {
  BoardModel model;
  EXPECT_THAT(model.TakeListing({{"a", "device", ""}, {"b", "unauthorized", ""}, {"c", "offline", ""}}),
              ElementsAre("a"));
  EXPECT_THAT(Serials(model), ElementsAre("a", "b", "c"));
  EXPECT_EQ(model.Find("b")->readiness.cause(), Cause::kUnauthorized);
  EXPECT_EQ(model.Find("c")->readiness.cause(), Cause::kOffline);
  EXPECT_TRUE(model.Find("a")->readiness.ok());
  EXPECT_FALSE(model.Find("a")->Ready()) << "not read yet";
  EXPECT_THAT(model.TakeListing({{"a", "device", ""}, {"b", "unauthorized", ""}, {"c", "offline", ""}}), IsEmpty())
      << "an unchanged listing reads nothing again";
}

// Undocking marks the row and keeps its place and values; ClearGone is what removes it. Coming
// back counts as new docking, so "a" is asked for again although its values were known.
TEST(BoardModelTest, ARecorderNoLongerListedIsGoneUntilClearedAndReadAgainWhenBack) {
  BoardModel model;
  model.TakeListing({{"a", "device", ""}, {"b", "device", ""}});
  model.TakeReading("a", ReadOk("张三", 80));
  EXPECT_THAT(model.TakeListing({{"b", "device", ""}}), IsEmpty());
  EXPECT_THAT(Serials(model), ElementsAre("a(gone)", "b"));
  EXPECT_EQ(model.Find("a")->userName, "张三") << "a gone row keeps what was known";
  EXPECT_THAT(model.ListedSerials(), ElementsAre("b"));
  EXPECT_THAT(model.TakeListing({{"a", "device", ""}, {"b", "device", ""}}), ElementsAre("a"));
  // "a" has to be gone once more, as ClearGone leaves listed rows alone and returns how many it
  // removed.
  model.TakeListing({{"b", "device", ""}});
  EXPECT_EQ(model.ClearGone(), 1u);
  EXPECT_THAT(Serials(model), ElementsAre("b"));
}

// Apart from "device", a state never yields ok: "unauthorized" and "no" ask for authorization, and
// the others here, the empty state included, count as offline.
TEST(BoardModelTest, StatesBecomeReadinessCauses) {
  const struct {
    const char* state;
    Cause cause;
  } cases[] = {
      {"device", Cause::kOk},           {"offline", Cause::kOffline},     {"unauthorized", Cause::kUnauthorized},
      {"authorizing", Cause::kOffline}, {"connecting", Cause::kOffline},  {"no", Cause::kUnauthorized},
      {"recovery", Cause::kOffline},    {"", Cause::kOffline},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadinessOfState(c.state).cause(), c.cause) << c.state;
}

// Follows one row from unauthorized to listed, refused and ready. Each later result replaces the
// readiness before it, so neither the old state nor the refused login sticks once a reading
// succeeds.
TEST(BoardModelTest, ARecorderThatBecomesReadyIsReadAndItsStaleCauseGoes) {
  BoardModel model;
  model.TakeListing({{"a", "unauthorized", ""}});
  EXPECT_THAT(model.TakeListing({{"a", "device", ""}}), ElementsAre("a"));
  EXPECT_TRUE(model.Find("a")->readiness.ok());
  model.StartReading("a");
  EXPECT_TRUE(model.Find("a")->reading);
  Reading refused;
  refused.status = Status::Failure(Cause::kWrongPassword, "login refused");
  model.TakeReading("a", refused);
  EXPECT_EQ(model.Find("a")->readiness.cause(), Cause::kWrongPassword);
  EXPECT_FALSE(model.Find("a")->Ready());
  model.TakeReading("a", ReadOk("x", 10));
  EXPECT_TRUE(model.Find("a")->Ready());
  // Ready and low battery hold together: 10% is a warning and does not block work.
  EXPECT_TRUE(model.Find("a")->LowBattery());
  EXPECT_EQ(model.Find("a")->storage, StorageMode::kNormal);
}

// A job outlives its row's docking: JobEnded must still find the row after the empty listing and
// record the result there.
TEST(BoardModelTest, AJobsStepsEndInTheLastActionEvenOnAGoneRow) {
  BoardModel model;
  model.TakeListing({{"a", "device", ""}});
  model.JobQueued("a", JobKind::kUdisk);
  model.JobStep("a", JobPhase::kWaiting, "velkorctl, pid 42");
  EXPECT_EQ(model.Find("a")->job.holder, "velkorctl, pid 42");
  model.JobStep("a", JobPhase::kWorking);
  // Progress comes from the phase alone; the working phase stands for 60 percent.
  EXPECT_EQ(model.Find("a")->job.Percent(), 60);
  model.TakeListing({});  // undocked mid-job
  model.JobEnded("a", Status::Ok(), 5000);
  const BoardRow& row = *model.Find("a");
  EXPECT_TRUE(row.gone);
  EXPECT_EQ(row.job.phase, JobPhase::kDone);
  ASSERT_TRUE(row.lastAction);
  EXPECT_EQ(row.lastAction->what, JobKind::kUdisk);
  EXPECT_EQ(row.lastAction->utcMs, 5000);
  // The storage mode follows from the U-disk job having succeeded; no new reading was taken.
  EXPECT_EQ(row.storage, StorageMode::kUdisk);

  model.TakeListing({{"a", "device", ""}});
  model.JobQueued("a", JobKind::kSyncClock);
  // The cause decides the final phase: kCancelled ends the job as cancelled, not as failed.
  model.JobEnded("a", Status::Failure(Cause::kCancelled, "not started"), 6000);
  EXPECT_EQ(model.Find("a")->job.phase, JobPhase::kCancelled);
  // Steps may arrive late, so the model must ignore one that comes after JobEnded; otherwise the
  // finished job would look under way again.
  model.JobStep("a", JobPhase::kWorking);
  EXPECT_EQ(model.Find("a")->job.phase, JobPhase::kCancelled) << "a step after the end changes nothing";
}

}  // namespace
}  // namespace dorvane::board
