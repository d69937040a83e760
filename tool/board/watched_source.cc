// SPDX-License-Identifier: Apache-2.0
#include "tool/board/watched_source.h"

namespace dorvane::board {
namespace {

// Reports the step from waiting to working: the watcher hears kWorking once the wrapped claims
// have granted the recorder.
class WatchedClaims : public velkor::fleet::RecorderClaims {
 public:
  WatchedClaims(std::unique_ptr<velkor::fleet::RecorderClaims> claims, WatchedSource::Watcher watcher)
      : claims_(std::move(claims)), watcher_(std::move(watcher)) {}

  velkor::Result<velkor::RecorderClaim> Claim(const std::string& serial) override {
    velkor::Result<velkor::RecorderClaim> claim = claims_->Claim(serial);
    // A failed claim is not reported here; the caller learns of it from the returned result.
    if (claim.ok()) watcher_(serial, JobPhase::kWorking, "");
    return claim;
  }

 private:
  std::unique_ptr<velkor::fleet::RecorderClaims> claims_;
  WatchedSource::Watcher watcher_;
};

}  // namespace

std::unique_ptr<velkor::Recorder> WatchedSource::NewRecorder(const std::string& serial) {
  // Told before the recorder is made, so the reading phase is announced ahead of any work on it.
  watcher_(serial, JobPhase::kReading, "");
  return source_.NewRecorder(serial);
}

std::unique_ptr<velkor::fleet::RecorderClaims> WatchedSource::NewClaims(velkor::fleet::ClaimOptions options) {
  // The caller's watcher is taken out first, because the wrapper replaces it in the same options
  // and still has to pass the news on. It may be empty.
  velkor::fleet::ClaimWaitWatcher told = std::move(options.onWaiting);
  // A local copy lets the lambda work without capturing this source.
  Watcher watcher = watcher_;
  options.onWaiting = [told, watcher](const std::string& serial, const std::string& holder) {
    watcher(serial, JobPhase::kWaiting, holder);
    if (told) told(serial, holder);
  };
  return std::make_unique<WatchedClaims>(source_.NewClaims(std::move(options)), watcher_);
}

}  // namespace dorvane::board
