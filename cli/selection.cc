/*
 * Turns the recorders adb lists and the wishes of the command line into serials to work on, or
 * into an exit status with its reason. The checks go from the most explicit wish to the least: a
 * contradiction, -s, --all, the environment's serial, then a lone recorder. Serials asked for by
 * name cause no refusal here; absent ones are handed back apart.
 */
#include "selection.h"

#include <algorithm>

namespace velkorctl {
namespace {

Selection ByName(const std::vector<AttachedRecorder>& attached, const std::vector<std::string>& serials) {
  Selection selection;
  for (const std::string& serial : serials) {
    auto& target = std::any_of(attached.begin(), attached.end(),
                               [&](const AttachedRecorder& r) { return r.serial == serial; })
                       ? selection.chosen
                       : selection.notAttached;
    // Keeps a repeated serial once: with only a attached, {a, a, z} gives chosen {a} and
    // notAttached {z}.
    if (std::find(target.begin(), target.end(), serial) == target.end()) target.push_back(serial);
  }
  return selection;
}

Selection Refuse(int exitStatus, std::string error) {
  Selection selection;
  selection.exitStatus = exitStatus;
  selection.error = std::move(error);
  return selection;
}

}  // namespace

Selection ChooseRecorders(const std::vector<AttachedRecorder>& attached, const SelectionRequest& request) {
  if (request.all && !request.serials.empty()) return Refuse(2, "choose recorders with -s or with --all, not both");
  if (!request.serials.empty()) return ByName(attached, request.serials);
  if (request.all) {
    Selection selection;
    for (const AttachedRecorder& recorder : attached) selection.chosen.push_back(recorder.serial);
    if (selection.chosen.empty()) return Refuse(1, "no recorder attached");
    return selection;
  }
  // A variable set to nothing counts as unset.
  if (request.androidSerial && !request.androidSerial->empty()) return ByName(attached, {*request.androidSerial});
  if (attached.empty()) return Refuse(1, "no recorder attached");
  if (attached.size() > 1) {
    return Refuse(2, std::to_string(attached.size()) + " recorders attached: choose with -s SERIAL or --all");
  }
  Selection selection;
  selection.chosen.push_back(attached.front().serial);
  return selection;
}

}  // namespace velkorctl
