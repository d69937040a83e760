// SPDX-License-Identifier: Apache-2.0
#include "core/bridge_commands.h"

#include "base/command_line.h"

namespace velkor {
namespace {

std::string ForDevice(const std::string& serial, const std::string& command) {
  if (serial.empty()) return command;
  // Quoted, so a serial with blanks stays one argument and cannot add
  // commands of its own; ordinary serials come out unchanged.
  return "-s " + QuoteArgument(serial) + " " + command;
}

std::string Tcp(uint16_t port) { return "tcp:" + std::to_string(port); }

}  // namespace

std::string EnableServiceLine(const std::string& serial) { return ForDevice(serial, "shell adbenable"); }

std::string ForwardLine(const std::string& serial, uint16_t localPort) {
  return ForDevice(serial, "forward " + Tcp(localPort) + " " + Tcp(kDevicePort));
}

std::string RemoveForwardLine(const std::string& serial, uint16_t localPort) {
  return ForDevice(serial, "forward --remove " + Tcp(localPort));
}

}  // namespace velkor
