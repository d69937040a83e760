// Which recorders a command works on: -s SERIAL (repeatable), --all, or
// ANDROID_SERIAL as adb takes it; with none of these, the one attached.
#ifndef VELKORCTL_SELECTION_H_
#define VELKORCTL_SELECTION_H_

#include <optional>
#include <string>
#include <vector>

#include "recorder_link.h"

namespace velkorctl {

struct SelectionRequest {
  std::vector<std::string> serials;  // -s
  bool all = false;                  // --all
  std::optional<std::string> androidSerial;  // the environment's ANDROID_SERIAL
};

struct Selection {
  std::vector<std::string> chosen;       // attached, in the order asked for (attached order for --all)
  std::vector<std::string> notAttached;  // asked for by serial but not listed by adb
  // When not 0, nothing is chosen and error says why: 2 for a choice the
  // command line must make, 1 when no recorder is attached.
  int exitStatus = 0;
  std::string error;
};

Selection ChooseRecorders(const std::vector<AttachedRecorder>& attached, const SelectionRequest& request);

}  // namespace velkorctl

#endif  // VELKORCTL_SELECTION_H_
