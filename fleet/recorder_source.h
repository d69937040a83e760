// SPDX-License-Identifier: Apache-2.0
// Where a fleet's recorders come from: the list adb has attached, one
// recorder (a velkor::Recorder) for each serial, and the removal of every
// forward still held when a run is cut short. The real source goes through
// adb (adb_source.h); tests hand in a fake.
#ifndef VELKOR_FLEET_RECORDER_SOURCE_H_
#define VELKOR_FLEET_RECORDER_SOURCE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/device_listing.h"
#include "base/status.h"
#include "core/recorder_session.h"

namespace velkor::fleet {

class RecorderSource {
 public:
  virtual ~RecorderSource() = default;

  // Every device adb lists, with its state ("device", "offline", ...).
  virtual Result<std::vector<ListedDevice>> ListAttached() = 0;
  // A recorder not yet opened; it must not outlive the source.
  virtual std::unique_ptr<Recorder> NewRecorder(const std::string& serial) = 0;
  // Removes every forward a recorder of this source still holds (the end
  // of a run cut short by a signal). Safe to call from another thread while
  // recorders work; no forward starts after it.
  virtual void RemoveAllForwards() = 0;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_RECORDER_SOURCE_H_
