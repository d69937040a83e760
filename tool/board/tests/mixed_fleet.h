// SPDX-License-Identifier: Apache-2.0
// A docking station of eight recorders in the states a board is for: two
// ready, one low on battery, one unassigned, one unauthorized, one offline,
// one whose job waits because another program holds its claim, and one
// undocked after a job ran on it. Both hosts' window tests and screenshots
// stage it, so their pictures show the same fleet.
//
// The recorders are the fleet's fakes (fleet/tests/fake_recorder.h) and the
// listings go through a FakeFeed; the fleet must outlive every board made
// with its parts.
#ifndef DORVANE_BOARD_TESTS_MIXED_FLEET_H_
#define DORVANE_BOARD_TESTS_MIXED_FLEET_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "fake_board_host.h"
#include "fake_recorder.h"
#include "held_claims.h"
#include "tool/board/board_parts.h"
#include "tool/board/fleet_board.h"

namespace dorvane::board::testing {

// The recorders' adb serials, by what each shows.
namespace mixed {
constexpr char kReady[] = "ZFY23A0001";
constexpr char kReadyToo[] = "ZFY23A0002";
constexpr char kLowBattery[] = "ZFY23A0003";   // 12 %
constexpr char kUnassigned[] = "ZFY23A0004";   // no user_no, no user_name
constexpr char kUnauthorized[] = "ZFY23A0005";
constexpr char kOffline[] = "ZFY23A0006";
constexpr char kWaiting[] = "ZFY23A0007";      // its clock sync waits for velkorctl's claim
constexpr char kUndocked[] = "ZFY23A0008";     // clock synced, then pulled
constexpr int kLowBatteryPercent = 12;
constexpr const char* kHolder = kOtherHolder;
}  // namespace mixed

// Runs the host's posted tasks until the condition holds; false when it
// did not within the host's bound.
using PumpUntil = std::function<bool(const std::function<bool()>& condition)>;

class MixedFleet {
 public:
  MixedFleet();
  // Lets the held claim go, so that a board still waiting ends its job.
  ~MixedFleet();
  MixedFleet(const MixedFleet&) = delete;
  MixedFleet& operator=(const MixedFleet&) = delete;

  // The eight serials, in the order adb lists them.
  static const std::vector<std::string>& Serials();

  // Parts over this fleet, writing the audit at auditPath. Call once per
  // board; the feed is the one Feed() names.
  BoardParts Parts(const std::string& auditPath);

  // Brings a board made with Parts() (and initialised) to the mixed
  // states: docks all eight, lets them be read, syncs the clock of the
  // undocked-to-be one, starts a clock sync on the waiting one that waits
  // for the claim, then undocks one. Says which stage did not come about.
  velkor::Status Stage(CFleetBoard& board, const PumpUntil& pumpUntil);

  // The other program lets the held recorder go: the waiting job goes on.
  void ReleaseHeld();
  // The claims the other program holds, and the clock its waiters read.
  ClaimHolds& Holds() { return *holds_; }

  velkor::fleet::testing::FakeSource& Devices() { return devices_; }
  FakeFeed& Feed() { return *feed_; }
  // Sends the listing as the fake source lists it now.
  void SendListing();

 private:
  velkor::fleet::testing::FakeSource devices_;
  std::shared_ptr<ClaimHolds> holds_;  // shared with the sources handed out
  FakeFeed* feed_ = nullptr;          // owned by the board's parts
};

}  // namespace dorvane::board::testing

#endif  // DORVANE_BOARD_TESTS_MIXED_FLEET_H_
