// The argument lines the library gives the bridge tool (adb). With a device
// selected they name it with "-s SERIAL".
#ifndef VELKOR_CORE_BRIDGE_COMMANDS_H_
#define VELKOR_CORE_BRIDGE_COMMANDS_H_

#include <string>

namespace velkor {

// Command lines are formatted into 128 bytes; the longest form adds 38
// characters to the serial, so a serial may have at most 89.
constexpr size_t kCommandLineCapacity = 128;
constexpr size_t kLongestSerial = 89;

std::string EnableServiceLine(const std::string& serial);
std::string ForwardLine(const std::string& serial);
// With a serial: "-s SERIAL forward --remove tcp:8888". adb refuses the form
// that also names the remote port, which left the old forwarding in place.
std::string RemoveForwardLine(const std::string& serial);

}  // namespace velkor

#endif  // VELKOR_CORE_BRIDGE_COMMANDS_H_
