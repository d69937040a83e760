// SPDX-License-Identifier: Apache-2.0
// A job's recorder source, watched row by row: the fleet's runs report
// only when they end, but a board row shows each step as it happens. The
// source tells when a recorder is opened (reading), when its claim is held
// by another program (waiting, with the holder) and when the job holds it
// (working), and otherwise hands everything to the source it wraps.
#ifndef DORVANE_BOARD_WATCHED_SOURCE_H_
#define DORVANE_BOARD_WATCHED_SOURCE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fleet/recorder_source.h"
#include "tool/board/board_model.h"

namespace dorvane::board {

class WatchedSource : public velkor::fleet::RecorderSource {
 public:
  // Called on the job's threads; must not throw.
  using Watcher = std::function<void(const std::string& serial, JobPhase phase, const std::string& holder)>;
  // source must outlive this one.
  WatchedSource(velkor::fleet::RecorderSource& source, Watcher watcher)
      : source_(source), watcher_(std::move(watcher)) {}

  velkor::Result<std::vector<velkor::ListedDevice>> ListAttached() override { return source_.ListAttached(); }
  bool StartedAdbServer() const override { return source_.StartedAdbServer(); }
  std::unique_ptr<velkor::Recorder> NewRecorder(const std::string& serial) override;
  void RemoveAllForwards() override { source_.RemoveAllForwards(); }
  int RemoveForwardsOfDeadRuns() override { return source_.RemoveForwardsOfDeadRuns(); }
  // The claims, watched: the waiting told through options.onWaiting too.
  std::unique_ptr<velkor::fleet::RecorderClaims> NewClaims(velkor::fleet::ClaimOptions options) override;

 private:
  velkor::fleet::RecorderSource& source_;
  Watcher watcher_;
};

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_WATCHED_SOURCE_H_
