// SPDX-License-Identifier: Apache-2.0
// The adb command lines of a session that has a local port of its own: the
// recorder prepared and forwarded by serial, on a port adb chooses, and
// exactly that forward removed again. Pure: lines in, port out.
#ifndef VELKOR_CORE_FLEET_FORWARD_H_
#define VELKOR_CORE_FLEET_FORWARD_H_

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

// "-s SERIAL shell adbenable"
std::string FleetEnableLine(const std::string& serial);
// "-s SERIAL forward tcp:0 tcp:9000": adb picks a free local port and
// prints it on standard output.
std::string FleetForwardLine(const std::string& serial);
// "-s SERIAL forward --remove tcp:PORT"
std::string FleetRemoveLine(const std::string& serial, std::uint16_t port);

// The port adb printed: one decimal number in 1..65535, optionally followed
// by a line end; nullopt for anything else (an error message, nothing).
std::optional<std::uint16_t> ParseForwardPort(const std::string& output);

}  // namespace velkor

#endif  // VELKOR_CORE_FLEET_FORWARD_H_
