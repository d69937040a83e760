/*
 * Turns the text of "adb devices" into serials and states: it skips lines up to the header, then
 * takes the first two words of each later line.
 */
#include "adb_output.h"

#include <sstream>

namespace velkorctl {

std::optional<std::vector<AttachedRecorder>> ParseAdbDevices(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  bool headerSeen = false;
  std::vector<AttachedRecorder> recorders;
  while (std::getline(lines, line)) {
    // getline leaves the carriage return of a CRLF line ending in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!headerSeen) {
      headerSeen = line.rfind("List of devices attached", 0) == 0;
      continue;
    }
    std::istringstream words(line);
    AttachedRecorder recorder;
    // Blank lines, such as the one that ends the list, hold no serial.
    if (!(words >> recorder.serial)) continue;
    if (!(words >> recorder.state)) recorder.state = "unknown";
    recorders.push_back(std::move(recorder));
  }
  if (!headerSeen) return std::nullopt;
  return recorders;
}

}  // namespace velkorctl
