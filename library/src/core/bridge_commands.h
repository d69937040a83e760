// SPDX-License-Identifier: Apache-2.0
// The argument lines the library gives the bridge tool (adb). With a device
// selected they name it with "-s SERIAL".
#ifndef VELKOR_CORE_BRIDGE_COMMANDS_H_
#define VELKOR_CORE_BRIDGE_COMMANDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace velkor {

// The loopback port the C interface's connection is forwarded from, and the
// recorder's command service port it is forwarded to.
constexpr uint16_t kLocalPort = 8888;
constexpr uint16_t kDevicePort = 9000;

// Command lines are formatted into 128 bytes; the longest form adds 38
// characters to the serial, so a serial may have at most 89.
constexpr size_t kCommandLineCapacity = 128;
constexpr size_t kLongestSerial = 89;

std::string EnableServiceLine(const std::string& serial);
// "forward tcp:LOCAL tcp:9000".
std::string ForwardLine(const std::string& serial, uint16_t localPort = kLocalPort);
// "forward --remove tcp:LOCAL", also with a serial: adb refuses the form
// that also names the remote port.
std::string RemoveForwardLine(const std::string& serial, uint16_t localPort = kLocalPort);

}  // namespace velkor

#endif  // VELKOR_CORE_BRIDGE_COMMANDS_H_
