// SPDX-License-Identifier: Apache-2.0
#include "core/fleet_forward.h"

#include "base/adb_place.h"

#include "base/command_line.h"

namespace velkor {

std::string FleetEnableLine(const std::string& serial) {
  return JoinCommandLine({"-s", serial, "shell", "adbenable"});
}

std::string FleetForwardLine(const std::string& serial) {
  return JoinCommandLine({"-s", serial, "forward", "tcp:0", "tcp:9000"});
}

std::string FleetRemoveLine(const std::string& serial, std::uint16_t port) {
  // The port comes from ParseForwardPort, applied to what the FleetForwardLine command printed:
  // with tcp:0 it is known only after that run. Naming it leaves forwards on other ports in place.
  return JoinCommandLine({"-s", serial, "forward", "--remove", "tcp:" + std::to_string(port)});
}

std::optional<std::uint16_t> ParseForwardPort(const std::string& output) { return ParsePort(output); }

}  // namespace velkor
