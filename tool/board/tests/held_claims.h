// SPDX-License-Identifier: Apache-2.0
// Recorders whose claim another program holds, for the board's tests: a
// source over the fleet's fakes whose claims meet those holds as the real
// claim does (core/recorder_claim.h). A claim of a held recorder tells once
// that it waits and for whom, then waits until the holder lets go (and goes
// on), the job is stopped (kCancelled), or its wait bound has passed on a
// clock the test moves (kRecorderBusy, naming the holder). The fake clock
// lets a test see the row wait and then give up without waiting 30 s.
#ifndef DORVANE_BOARD_TESTS_HELD_CLAIMS_H_
#define DORVANE_BOARD_TESTS_HELD_CLAIMS_H_

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fake_recorder.h"

namespace dorvane::board::testing {

constexpr char kOtherHolder[] = "velkorctl, pid 4242";

// The holds of the other program and the clock its waiters read. Any
// thread.
class ClaimHolds {
 public:
  void Hold(const std::string& serial, const std::string& holder = kOtherHolder);
  void Release(const std::string& serial);
  void ReleaseAll();
  // Moves the waiters' clock on: a wait whose bound it passes gives up.
  void Advance(std::chrono::milliseconds by);
  // How many claims wait for a holder now.
  int Waiting() const;

  // For the claims: waits as the real claim does; ok once the hold ends.
  // onWaiting is told before the wait begins, its bound taken already.
  velkor::Status AwaitRelease(const std::string& serial, std::chrono::milliseconds bound,
                              const velkor::fleet::StopRequest* stop, const velkor::fleet::ClaimWaitWatcher& onWaiting);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> held_;  // serial -> holder
  std::chrono::milliseconds now_{0};
  int waiting_ = 0;
};

// The fake source handed to a board, with the claims above in front of
// the fake's own (which count and mark what was claimed).
class HeldSource : public velkor::fleet::testing::BorrowedSource {
 public:
  HeldSource(velkor::fleet::RecorderSource& source, std::shared_ptr<ClaimHolds> holds)
      : BorrowedSource(source), holds_(std::move(holds)) {}
  std::unique_ptr<velkor::fleet::RecorderClaims> NewClaims(velkor::fleet::ClaimOptions options) override;

 private:
  std::shared_ptr<ClaimHolds> holds_;
};

}  // namespace dorvane::board::testing

#endif  // DORVANE_BOARD_TESTS_HELD_CLAIMS_H_
