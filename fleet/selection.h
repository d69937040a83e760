// SPDX-License-Identifier: Apache-2.0
// Which recorders a run works on: by serial (repeatable), all of them, or
// ANDROID_SERIAL as adb takes it; with none of these, the one attached.
#ifndef VELKOR_FLEET_SELECTION_H_
#define VELKOR_FLEET_SELECTION_H_

#include <optional>
#include <string>
#include <vector>

#include "base/device_listing.h"
#include "base/status.h"

namespace velkor::fleet {

struct SelectionRequest {
  std::vector<std::string> serials;          // asked for by serial
  bool all = false;                          // every attached recorder
  std::optional<std::string> androidSerial;  // the environment's ANDROID_SERIAL
};

struct Selection {
  std::vector<std::string> chosen;       // attached, in the order asked for (attached order for all)
  std::vector<std::string> notAttached;  // asked for by serial but not listed by adb
};

// Fails, choosing nothing, with kInvalidArgument (serials and all both
// asked for), kSeveralDevices (more than one attached and none chosen; the
// message says how many) or kNoDevice (none attached).
Result<Selection> ChooseRecorders(const std::vector<ListedDevice>& attached, const SelectionRequest& request);

// The recorders named, each once, in the order named: the attached ones
// chosen, the others not attached. Never fails; naming none chooses none.
Selection ChooseNamed(const std::vector<ListedDevice>& attached, const std::vector<std::string>& serials);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_SELECTION_H_
