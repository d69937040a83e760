#include "core/fleet_forward.h"

#include "text/command_line.h"

namespace velkor {

std::string FleetEnableLine(const std::string& serial) {
  return JoinCommandLine({"-s", serial, "shell", "adbenable"});
}

std::string FleetForwardLine(const std::string& serial) {
  return JoinCommandLine({"-s", serial, "forward", "tcp:0", "tcp:9000"});
}

std::string FleetRemoveLine(const std::string& serial, std::uint16_t port) {
  return JoinCommandLine({"-s", serial, "forward", "--remove", "tcp:" + std::to_string(port)});
}

std::optional<std::uint16_t> ParseForwardPort(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace velkor
