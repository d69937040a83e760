// SPDX-License-Identifier: Apache-2.0
#include "mixed_fleet.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace dorvane::board::testing {

using velkor::Cause;
using velkor::Status;

// The claims another program holds: a claim of a held serial tells that it
// waits, then waits until the hold ends or the job is stopped, as the real
// claims look again now and then.
struct MixedFleet::Hold {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> held;
};

namespace {

class HeldClaim final : public velkor::platform::FileLock {};

class HeldClaims : public velkor::fleet::RecorderClaims {
 public:
  HeldClaims(std::unique_ptr<velkor::fleet::RecorderClaims> inner, std::shared_ptr<MixedFleet::Hold> hold,
             velkor::fleet::ClaimOptions options)
      : inner_(std::move(inner)), hold_(std::move(hold)), options_(std::move(options)) {}

  velkor::Result<velkor::RecorderClaim> Claim(const std::string& serial) override {
    if (!AwaitRelease(serial)) return Status::Failure(Cause::kCancelled, "the wait for " + serial + " was stopped");
    return inner_->Claim(serial);
  }

 private:
  bool AwaitRelease(const std::string& serial) {
    std::unique_lock<std::mutex> lock(hold_->mutex);
    if (hold_->held.count(serial) == 0) return true;
    lock.unlock();
    if (options_.onWaiting) options_.onWaiting(serial, mixed::kHolder);
    lock.lock();
    while (hold_->held.count(serial) != 0 && !(options_.stop && options_.stop->requested())) {
      hold_->changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    return hold_->held.count(serial) == 0;
  }

  std::unique_ptr<velkor::fleet::RecorderClaims> inner_;
  std::shared_ptr<MixedFleet::Hold> hold_;
  velkor::fleet::ClaimOptions options_;
};

class HeldSource : public velkor::fleet::testing::BorrowedSource {
 public:
  HeldSource(velkor::fleet::testing::FakeSource& source, std::shared_ptr<MixedFleet::Hold> hold)
      : BorrowedSource(source), hold_(std::move(hold)) {}

  std::unique_ptr<velkor::fleet::RecorderClaims> NewClaims(velkor::fleet::ClaimOptions options) override {
    velkor::fleet::ClaimOptions inner = options;
    inner.onWaiting = nullptr;
    return std::make_unique<HeldClaims>(BorrowedSource::NewClaims(std::move(inner)), hold_, std::move(options));
  }

 private:
  std::shared_ptr<MixedFleet::Hold> hold_;
};

void Assign(velkor::fleet::testing::FakeDevice& device, const char* userNo, const char* userName) {
  device.record.user_no = userNo;
  device.record.user_name = userName;
}

}  // namespace

MixedFleet::MixedFleet() : hold_(std::make_shared<Hold>()) {
  // UTF-8 as a recorder holds them, also where the build's narrow literals
  // are code page 936 (the Windows tool).
  const char* const names[] = {u8"张伟", u8"李娜", u8"王芳", "", u8"刘洋", u8"陈静", u8"杨磊", u8"赵敏"};
  const int batteries[] = {96, 74, mixed::kLowBatteryPercent, 88, 0, 0, 63, 91};
  int index = 0;
  for (const std::string& serial : Serials()) {
    velkor::fleet::testing::FakeDevice& device = devices_.Add(serial);
    const std::string number = "0001" + std::to_string(10 + index);
    device.record.serial = "70" + std::to_string(10000 + index);
    device.idCode = "ZFY-" + std::to_string(2301 + index);
    Assign(device, number.c_str(), names[index]);
    device.battery = batteries[index];
    ++index;
  }
  Assign(devices_.Get(mixed::kUnassigned), "", "");
  devices_.Get(mixed::kUnauthorized).state = "unauthorized";
  devices_.Get(mixed::kOffline).state = "offline";
  hold_->held.insert(mixed::kWaiting);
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
  parts.source = std::make_unique<HeldSource>(devices_, hold_);
  auto feed = std::make_unique<FakeFeed>();
  feed_ = feed.get();
  parts.feed = std::move(feed);
  parts.auditPath = auditPath;
  parts.hostUser = "ann@pc-7";
  return parts;
}

void MixedFleet::SendListing() { feed_->Send(devices_.ListAttached().value()); }

void MixedFleet::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(hold_->mutex);
  hold_->held.clear();
  hold_->changed.notify_all();
}

velkor::Status MixedFleet::Stage(CFleetBoard& board, const PumpUntil& pumpUntil) {
  const auto settled = [&board] {
    if (board.Model().Rows().size() != Serials().size()) return false;
    for (const BoardRow& row : board.Model().Rows()) {
      if (row.reading) return false;
    }
    return !board.JobUnderWay();
  };
  SendListing();
  if (!pumpUntil(settled)) return Status::Failure(Cause::kTimedOut, "the eight recorders were not all read");
  board.OnCommand(BoardCommand::kSyncClock, {mixed::kUndocked}, false);
  if (!pumpUntil([&] { return settled() && board.Model().Find(mixed::kUndocked)->lastAction.has_value(); })) {
    return Status::Failure(Cause::kTimedOut, "the clock sync of " + std::string(mixed::kUndocked) + " did not end");
  }
  board.OnCommand(BoardCommand::kSyncClock, {mixed::kWaiting}, false);
  if (!pumpUntil([&] { return board.Model().Find(mixed::kWaiting)->job.phase == JobPhase::kWaiting; })) {
    return Status::Failure(Cause::kTimedOut, "the job on " + std::string(mixed::kWaiting) + " did not wait for its claim");
  }
  devices_.Remove(mixed::kUndocked);
  SendListing();
  if (!pumpUntil([&] { return board.Model().Find(mixed::kUndocked)->gone; })) {
    return Status::Failure(Cause::kTimedOut, std::string(mixed::kUndocked) + " was not marked undocked");
  }
  return Status::Ok();
}

}  // namespace dorvane::board::testing
