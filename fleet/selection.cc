// SPDX-License-Identifier: Apache-2.0
#include "fleet/selection.h"

#include <algorithm>

namespace velkor::fleet {
namespace {

// Turns a request and adb's listing into the serials to work on. Explicit serials come first, then
// ANDROID_SERIAL unless all is asked for, then all, then the single device; named serials go
// through ChooseNamed. Device states are not looked at, so a listed offline device counts as
// attached.
bool Listed(const std::vector<ListedDevice>& attached, const std::string& serial) {
  return std::any_of(attached.begin(), attached.end(), [&](const ListedDevice& d) { return d.serial == serial; });
}

}  // namespace

Selection ChooseNamed(const std::vector<ListedDevice>& attached, const std::vector<std::string>& serials) {
  Selection selection;
  for (const std::string& serial : serials) {
    auto& target = Listed(attached, serial) ? selection.chosen : selection.notAttached;
    // A serial named twice keeps its first place, so no recorder is worked on twice.
    if (std::find(target.begin(), target.end(), serial) == target.end()) target.push_back(serial);
  }
  return selection;
}

Result<Selection> ChooseRecorders(const std::vector<ListedDevice>& attached, const SelectionRequest& request) {
  if (request.all && !request.serials.empty()) {
    return Status::Failure(Cause::kInvalidArgument, "recorders chosen by serial and all of them at once");
  }
  if (!request.serials.empty()) return ChooseNamed(attached, request.serials);
  // An empty ANDROID_SERIAL counts as unset.
  if (request.androidSerial && !request.androidSerial->empty() && !request.all) {
    return ChooseNamed(attached, {*request.androidSerial});
  }
  // Named serials have returned above, so with nothing attached they give a notAttached list, not
  // this failure.
  if (attached.empty()) return Status::Failure(Cause::kNoDevice, "no recorder attached");
  if (request.all) {
    Selection selection;
    for (const ListedDevice& device : attached) selection.chosen.push_back(device.serial);
    return selection;
  }
  if (attached.size() > 1) {
    return Status::Failure(Cause::kSeveralDevices, std::to_string(attached.size()) + " recorders attached");
  }
  return ChooseNamed(attached, {attached.front().serial});
}

}  // namespace velkor::fleet
