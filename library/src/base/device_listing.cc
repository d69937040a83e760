// SPDX-License-Identifier: Apache-2.0
#include "base/device_listing.h"

namespace velkor {

// Turns lines of console output into device lists. ForEachDeviceLine holds the rules both parsers
// share and leaves each line's reading to a callback, which says whether the line took a slot.
// Lines come from the caller's function or, through LinesOf and TakeLine, from collected text. An
// empty line stands for a blank line and for the end of output alike, so a source must go on
// giving empty lines once it has ended.
std::string TakeLine(std::string& text) {
  size_t end = text.find('\n');
  std::string line;
  if (end == std::string::npos) {
    line.swap(text);
  } else {
    line = text.substr(0, end);
    text.erase(0, end + 1);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

constexpr char kTransportIdPrefix[] = "transport_id:";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The word of line that starts at or after from; end receives where it ends.
std::string WordFrom(const std::string& line, size_t from, size_t* end) {
  size_t begin = from;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  size_t stop = begin;
  while (stop < line.size() && !IsBlank(line[stop])) ++stop;
  if (end != nullptr) *end = stop;
  return line.substr(begin, stop - begin);
}

std::string FirstWord(const std::string& line) { return WordFrom(line, 0, nullptr); }

// Calls take(line) for each device line, by the listing's rules.
void ForEachDeviceLine(const std::function<std::string()>& nextLine,
                       const std::function<bool(const std::string&)>& take) {
  // The budget is not refilled by a line with text, so the three empty lines need not follow one
  // another.
  size_t budget = kEmptyLineBudget;
  size_t taken = 0;
  bool afterHeader = false;
  while (budget > 0) {
    std::string line = nextLine();
    if (line.empty()) {
      --budget;
    } else if (!afterHeader) {
      // Lines before the header, such as adb's notes on starting its server, are passed over, and
      // the header itself is not offered to take.
      afterHeader = line.find(kListingHeaderMark) != std::string::npos;
    } else if (line.size() >= 2 && taken < kMostDevices) {
      // Only an accepted line uses a slot. Once the slots are full, lines are still read until the
      // budget runs out.
      if (take(line)) ++taken;
    }
  }
}

// The returned function keeps a reference to output and eats it up, so the string must outlive it;
// both users pass their own by-value parameter.
std::function<std::string()> LinesOf(std::string& output) {
  return [&output] { return output.empty() ? std::string() : TakeLine(output); };
}

}  // namespace

std::vector<ListedDevice> ParseDeviceStates(std::string output) {
  std::vector<ListedDevice> devices;
  ForEachDeviceLine(LinesOf(output), [&devices](const std::string& line) {
    size_t end = 0;
    std::string serial = WordFrom(line, 0, &end);
    if (serial.empty() || serial.size() >= kDeviceSlotSize) return false;
    // The start is passed by value, so end can be both where this word's search begins and where
    // its stop is stored.
    std::string state = WordFrom(line, end, &end);
    std::string transportId;
    for (std::string word = WordFrom(line, end, &end); !word.empty(); word = WordFrom(line, end, &end)) {
      // sizeof counts the terminating zero, hence the -1: "transport_id:7" gives "7". If a line
      // holds several, the last one stays.
      if (word.rfind(kTransportIdPrefix, 0) == 0) transportId = word.substr(sizeof kTransportIdPrefix - 1);
    }
    devices.push_back({std::move(serial), std::move(state), std::move(transportId)});
    return true;
  });
  return devices;
}

std::vector<std::string> ParseDeviceListing(const std::function<std::string()>& nextLine) {
  std::vector<std::string> serials;
  ForEachDeviceLine(nextLine, [&serials](const std::string& line) {
    std::string word = FirstWord(line);
    if (word.empty() || word.size() >= kDeviceSlotSize) return false;
    serials.push_back(std::move(word));
    return true;
  });
  return serials;
}

std::vector<std::string> ParseDeviceListing(std::string output) {
  return ParseDeviceListing(LinesOf(output));
}

// No header is looked for here, so a header line counts like any other line with text.
size_t CountConsoleLines(const std::function<std::string()>& nextLine) {
  size_t count = 0;
  size_t budget = kEmptyLineBudget;
  while (budget > 0) {
    if (nextLine().empty()) {
      --budget;
    } else if (count < kMostDevices) {
      ++count;
    }
  }
  return count;
}

// The match is exact: "unauthorized" is not among these and gives false.
bool IsPassingState(const std::string& state) {
  return state == "offline" || state == "connecting" || state == "authorizing";
}

}  // namespace velkor
