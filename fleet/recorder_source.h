// SPDX-License-Identifier: Apache-2.0
// Where a fleet's recorders come from: the list adb has attached, one
// recorder (a velkor::Recorder) for each serial, and the removal of every
// forward still held when a run is cut short. The real source goes through
// adb (adb_source.h); tests hand in a fake.
#ifndef VELKOR_FLEET_RECORDER_SOURCE_H_
#define VELKOR_FLEET_RECORDER_SOURCE_H_

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/device_listing.h"
#include "base/status.h"
#include "core/recorder_session.h"
#include "fleet/recorder_claims.h"

namespace velkor::fleet {

class RecorderSource {
 public:
  virtual ~RecorderSource() = default;

  // Every device adb lists, with its state ("device", "offline", ...).
  virtual Result<std::vector<ListedDevice>> ListAttached() = 0;
  // Whether a listing of this source had to start adb's server, whose first
  // listings may then lack recorders it has not found yet.
  virtual bool StartedAdbServer() const = 0;
  // A recorder not yet opened; it must not outlive the source.
  virtual std::unique_ptr<Recorder> NewRecorder(const std::string& serial) = 0;
  // Removes every forward a recorder of this source still holds (the end
  // of a run cut short by a signal). Safe to call from another thread while
  // recorders work; no forward starts after it.
  virtual void RemoveAllForwards() = 0;
  // Removes the forwards that runs killed before they could remove them
  // left behind (forward_notes.h): the count removed.
  virtual int RemoveForwardsOfDeadRuns() = 0;
  // The claims a run takes before it changes one of the recorders.
  virtual std::unique_ptr<RecorderClaims> NewClaims(ClaimOptions options) = 0;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_RECORDER_SOURCE_H_
