// SPDX-License-Identifier: Apache-2.0
#include "held_claims.h"

#include <utility>

namespace dorvane::board::testing {
namespace {

using velkor::Cause;
using velkor::Status;

// How often a waiter looks at the stop, as the real claim looks again.
constexpr std::chrono::milliseconds kLookAgain{20};

// The bound as the real claim words it.
std::string Seconds(std::chrono::milliseconds wait) {
  // A bound of whole seconds is told in seconds and any other in milliseconds, so nothing is
  // rounded away: 30000 ms gives whole = 30 and "30 s", while 1500 ms gives whole = 1, and 1000 is
  // not 1500, so "1500 ms".
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  if (whole * 1000 == wait.count()) return std::to_string(whole) + " s";
  return std::to_string(wait.count()) + " ms";
}

// Puts the wait for a hold in front of another set of claims. The holds are shared with the test,
// which ends or times out a wait from outside while a claim is blocked in here.
class HeldClaims : public velkor::fleet::RecorderClaims {
 public:
  HeldClaims(std::unique_ptr<velkor::fleet::RecorderClaims> inner, std::shared_ptr<ClaimHolds> holds,
             velkor::fleet::ClaimOptions options)
      : inner_(std::move(inner)), holds_(std::move(holds)), options_(std::move(options)) {}

  velkor::Result<velkor::RecorderClaim> Claim(const std::string& serial) override {
    // Blocks the calling thread while the serial is held. A wait that gave up or was stopped
    // returns here, so the inner claims never see that attempt.
    const Status released = holds_->AwaitRelease(serial, options_.wait, options_.stop, options_.onWaiting);
    if (!released.ok()) return released;
    return inner_->Claim(serial);
  }

 private:
  std::unique_ptr<velkor::fleet::RecorderClaims> inner_;
  std::shared_ptr<ClaimHolds> holds_;
  velkor::fleet::ClaimOptions options_;
};

}  // namespace

void ClaimHolds::Hold(const std::string& serial, const std::string& holder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Holding a serial again only replaces the holder's name. Nobody is woken, since a waiter ends
  // on a missing entry, not on a changed one; one already waiting goes on naming the holder it
  // first found.
  held_[serial] = holder;
}

void ClaimHolds::Release(const std::string& serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.erase(serial);
  changed_.notify_all();
}

void ClaimHolds::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.clear();
  changed_.notify_all();
}

void ClaimHolds::Advance(std::chrono::milliseconds by) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ += by;
  changed_.notify_all();
}

int ClaimHolds::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

Status ClaimHolds::AwaitRelease(const std::string& serial, std::chrono::milliseconds bound,
                                const velkor::fleet::StopRequest* stop,
                                const velkor::fleet::ClaimWaitWatcher& onWaiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto hold = held_.find(serial);
  if (hold == held_.end()) return Status::Ok();
  // Copied because the lock is dropped below, and a Release meanwhile would erase the entry that
  // hold points to.
  const std::string holder = hold->second;
  // Taken before onWaiting runs, so an Advance made from the callback or after it counts against
  // this wait. With now_ at 5 s and a bound of 30 s, the wait gives up once now_ reaches 35 s.
  const std::chrono::milliseconds deadline = now_ + bound;
  ++waiting_;
  // The watcher runs unlocked, so it may call Hold, Release or Waiting without deadlock. The count
  // is already raised by then.
  lock.unlock();
  if (onWaiting) onWaiting(serial, holder);
  lock.lock();
  const auto stopped = [stop] { return stop != nullptr && stop->requested(); };
  while (held_.count(serial) != 0 && now_ < deadline && !stopped()) changed_.wait_for(lock, kLookAgain);
  --waiting_;
  // The order decides ties: a hold that ended wins over a passed deadline, and a passed deadline
  // wins over a stop.
  if (held_.count(serial) == 0) return Status::Ok();
  if (now_ >= deadline) {
    return Status::Failure(Cause::kRecorderBusy, serial + " is being configured by another run (" + holder +
                                                     "): gave up after " + Seconds(bound) + ", nothing done");
  }
  return Status::Failure(Cause::kCancelled, "the run was stopped while " + serial + " was claimed elsewhere");
}

std::unique_ptr<velkor::fleet::RecorderClaims> HeldSource::NewClaims(velkor::fleet::ClaimOptions options) {
  // The fake's own claims never wait: this one's wait is told once, here.
  velkor::fleet::ClaimOptions inner = options;
  // Cleared on the copy only; options keeps the watcher for HeldClaims to call.
  inner.onWaiting = nullptr;
  return std::make_unique<HeldClaims>(BorrowedSource::NewClaims(std::move(inner)), holds_, std::move(options));
}

}  // namespace dorvane::board::testing
