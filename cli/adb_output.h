// Reading what adb prints: the device list of "adb devices" and the local
// port that "adb forward tcp:0 ..." reports. Pure functions over the text.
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

// The port adb chose: the output must be one decimal number in 1..65535,
// optionally followed by a line end.
std::optional<std::uint16_t> ParseForwardPort(const std::string& output);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_OUTPUT_H_
