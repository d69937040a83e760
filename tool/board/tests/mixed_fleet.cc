// SPDX-License-Identifier: Apache-2.0
#include "mixed_fleet.h"

#include <utility>

namespace dorvane::board::testing {

using velkor::Cause;
using velkor::Status;

namespace {

void Assign(velkor::fleet::testing::FakeDevice& device, const char* userNo, const char* userName) {
  device.record.user_no = userNo;
  device.record.user_name = userName;
}

}  // namespace

// The two tables run parallel to Serials(), so the three must keep the same order and length. The
// empty name belongs to the unassigned recorder, and the two zero batteries to the unauthorized
// and offline ones.
MixedFleet::MixedFleet() : holds_(std::make_shared<ClaimHolds>()) {
  // UTF-8 as a recorder holds them, also where the build's narrow literals
  // are code page 936 (the Windows tool).
  const char* const names[] = {u8"张伟", u8"李娜", u8"王芳", "", u8"刘洋", u8"陈静", u8"杨磊", u8"赵敏"};
  const int batteries[] = {96, 74, mixed::kLowBatteryPercent, 88, 0, 0, 63, 91};
  int index = 0;
  for (const std::string& serial : Serials()) {
    velkor::fleet::testing::FakeDevice& device = devices_.Add(serial);
    // Numbers follow the index: the first recorder gets user "000110", serial "7010000" and code
    // "ZFY-2301", the last "000117", "7010007" and "ZFY-2308".
    const std::string number = "0001" + std::to_string(10 + index);
    device.record.serial = "70" + std::to_string(10000 + index);
    device.idCode = "ZFY-" + std::to_string(2301 + index);
    Assign(device, number.c_str(), names[index]);
    device.battery = batteries[index];
    ++index;
  }
  // Has to come after the loop, which gave this recorder the number "000113".
  Assign(devices_.Get(mixed::kUnassigned), "", "");
  devices_.Get(mixed::kUnauthorized).state = "unauthorized";
  devices_.Get(mixed::kOffline).state = "offline";
  // Held from the start, so a claim of this recorder waits until ReleaseHeld, a stop, or enough
  // Advance on the holds' clock.
  holds_->Hold(mixed::kWaiting, mixed::kHolder);
}

MixedFleet::~MixedFleet() { ReleaseHeld(); }

const std::vector<std::string>& MixedFleet::Serials() {
  static const std::vector<std::string> serials = {mixed::kReady,        mixed::kReadyToo, mixed::kLowBattery,
                                                   mixed::kUnassigned,   mixed::kUnauthorized, mixed::kOffline,
                                                   mixed::kWaiting,      mixed::kUndocked};
  return serials;
}

BoardParts MixedFleet::Parts(const std::string& auditPath) {
  BoardParts parts;
  parts.source = std::make_unique<HeldSource>(devices_, holds_);
  auto feed = std::make_unique<FakeFeed>();
  // The plain pointer is taken before ownership moves into the parts. It is valid only while they,
  // or the board that took them, live, and a second call points it at the newer feed.
  feed_ = feed.get();
  parts.feed = std::move(feed);
  parts.auditPath = auditPath;
  parts.hostUser = "ann@pc-7";
  return parts;
}

// Needs Parts() to have been called first, as feed_ is null until then.
void MixedFleet::SendListing() { feed_->Send(devices_.ListAttached().value()); }

void MixedFleet::ReleaseHeld() { holds_->ReleaseAll(); }

// The steps build on each other: the finished sync must come before the waiting one, because a
// waiting job keeps JobUnderWay() true and settled could not hold again.
velkor::Status MixedFleet::Stage(CFleetBoard& board, const PumpUntil& pumpUntil) {
  const auto settled = [&board] {
    // A board that has no rows yet has none being read either, so the count must match before the
    // rows say anything.
    if (board.Model().Rows().size() != Serials().size()) return false;
    for (const BoardRow& row : board.Model().Rows()) {
      if (row.reading) return false;
    }
    return !board.JobUnderWay();
  };
  SendListing();
  if (!pumpUntil(settled)) return Status::Failure(Cause::kTimedOut, "the eight recorders were not all read");
  board.OnCommand(BoardCommand::kSyncClock, {mixed::kUndocked}, false);
  // Settled alone could already be true before the job has begun; a recorded last action shows
  // that it ran to its end.
  if (!pumpUntil([&] { return settled() && board.Model().Find(mixed::kUndocked)->lastAction.has_value(); })) {
    return Status::Failure(Cause::kTimedOut, "the clock sync of " + std::string(mixed::kUndocked) + " did not end");
  }
  board.OnCommand(BoardCommand::kSyncClock, {mixed::kWaiting}, false);
  // Waits for the phase and not for settled, since this job is meant to stay unfinished when Stage
  // returns.
  if (!pumpUntil([&] { return board.Model().Find(mixed::kWaiting)->job.phase == JobPhase::kWaiting; })) {
    return Status::Failure(Cause::kTimedOut, "the job on " + std::string(mixed::kWaiting) + " did not wait for its claim");
  }
  // Removing the device changes only what the fake source lists; the board learns of it from the
  // listing sent next. Its row stays and is marked gone, which is why Find can still be followed.
  devices_.Remove(mixed::kUndocked);
  SendListing();
  if (!pumpUntil([&] { return board.Model().Find(mixed::kUndocked)->gone; })) {
    return Status::Failure(Cause::kTimedOut, std::string(mixed::kUndocked) + " was not marked undocked");
  }
  return Status::Ok();
}

}  // namespace dorvane::board::testing
