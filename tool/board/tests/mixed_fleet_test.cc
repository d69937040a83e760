// SPDX-License-Identifier: Apache-2.0
// The mixed fleet both hosts photograph, staged on the fake host: each
// recorder ends in the state its picture is meant to show.
#include "mixed_fleet.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace dorvane::board::testing {
namespace {

TEST(MixedFleetTest, EveryRecorderEndsInTheStateItStandsFor) {
  velkor::testing::TempDir dir;
  // Declared before the board so that it is destroyed after it: the board's parts use the fleet's
  // devices.
  MixedFleet fleet;
  FakeBoardHost host;
  CFleetBoard board(host, fleet.Parts(dir.File("audit.db")), BoardSetup{DORVANE_DELIVERED_CONFIG, kLanguageEnglish, "123456"});
  board.OnInitBoard();
  const velkor::Status staged = fleet.Stage(board, [&](const std::function<bool()>& until) { return host.PumpUntil(until); });
  ASSERT_TRUE(staged.ok()) << staged.ToString();

  // In the order of Serials(), as the loop below pairs lines and cases by index. The unassigned
  // recorder looks ready like the first two; only its empty user name tells it apart.
  const struct {
    const char* serial;
    LineLook look;
  } cases[] = {
      {mixed::kReady, LineLook::kReady},         {mixed::kReadyToo, LineLook::kReady},
      {mixed::kLowBattery, LineLook::kLowBattery}, {mixed::kUnassigned, LineLook::kReady},
      {mixed::kUnauthorized, LineLook::kNotReady}, {mixed::kOffline, LineLook::kNotReady},
      {mixed::kWaiting, LineLook::kBusy},          {mixed::kUndocked, LineLook::kGone},
  };
  const std::vector<BoardLine> lines = board.Lines();
  // Fatal on a mismatch, because the loop and the fixed indexes 2 and 3 below would otherwise read
  // past the end.
  ASSERT_EQ(lines.size(), MixedFleet::Serials().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].serial, cases[i].serial);
    EXPECT_EQ(lines[i].look, cases[i].look) << cases[i].serial;
  }
  EXPECT_EQ(lines[2].battery, mixed::kLowBatteryPercent);
  EXPECT_EQ(lines[3].cells[static_cast<std::size_t>(BoardColumn::kUserName)], "");
  // Must be checked before ReleaseHeld, which lets this job finish.
  EXPECT_TRUE(board.JobUnderWay()) << "the waiting job is still under way";
  EXPECT_EQ(board.Model().Find(mixed::kUndocked)->lastAction->result, velkor::Status::Ok());

  fleet.ReleaseHeld();
  ASSERT_TRUE(host.PumpUntil([&] { return !board.JobUnderWay(); }));
  // Exactly one sync shows that the job went on after its wait, neither dropped nor run twice.
  EXPECT_EQ(fleet.Devices().Get(mixed::kWaiting).clockSyncs, 1);
}

}  // namespace
}  // namespace dorvane::board::testing
