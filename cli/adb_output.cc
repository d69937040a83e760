#include "adb_output.h"

#include <sstream>

namespace velkorctl {

std::optional<std::vector<AttachedRecorder>> ParseAdbDevices(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  bool headerSeen = false;
  std::vector<AttachedRecorder> recorders;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!headerSeen) {
      headerSeen = line.rfind("List of devices attached", 0) == 0;
      continue;
    }
    std::istringstream words(line);
    AttachedRecorder recorder;
    if (!(words >> recorder.serial)) continue;
    if (!(words >> recorder.state)) recorder.state = "unknown";
    recorders.push_back(std::move(recorder));
  }
  if (!headerSeen) return std::nullopt;
  return recorders;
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

}  // namespace velkorctl
