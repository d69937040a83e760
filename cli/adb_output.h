// Reading the device list that "adb devices" prints. A pure function over
// the text.
#ifndef VELKORCTL_ADB_OUTPUT_H_
#define VELKORCTL_ADB_OUTPUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recorder_link.h"

namespace velkorctl {

// The serials and states after the "List of devices attached" line; nullopt
// when that line is missing (adb failed or is not adb).
std::optional<std::vector<AttachedRecorder>> ParseAdbDevices(const std::string& output);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_OUTPUT_H_
