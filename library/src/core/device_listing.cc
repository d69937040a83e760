/*
 * Turns the console output of an adb device listing into serials, or merely counts its lines.
 * Lines are pulled one at a time from a caller's function, and an empty string stands both for a
 * blank line and for no more output. Reading therefore ends after kEmptyLineBudget empty lines in
 * total, not in a row.
 */
#include "core/device_listing.h"

#include "core/console_runner.h"

namespace velkor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string FirstWord(const std::string& line) {
  size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  size_t end = begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(begin, end - begin);
}

}  // namespace

std::vector<std::string> ParseDeviceListing(const std::function<std::string()>& nextLine) {
  std::vector<std::string> serials;
  size_t budget = kEmptyLineBudget;
  bool afterHeader = false;
  while (budget > 0) {
    std::string line = nextLine();
    if (line.empty()) {
      --budget;
    } else if (!afterHeader) {
      afterHeader = line.find(kListingHeaderMark) != std::string::npos;
    } else if (line.size() >= 2 && serials.size() < kMostDevices) {
      std::string word = FirstWord(line);
      // The size must stay below the slot size: ListDevices copies the serial with its terminating
      // zero into one slot.
      if (!word.empty() && word.size() < kDeviceSlotSize) serials.push_back(word);
    }
  }
  return serials;
}

std::vector<std::string> ParseDeviceListing(std::string output) {
  return ParseDeviceListing([&output] { return output.empty() ? std::string() : TakeLine(output); });
}

size_t CountConsoleLines(const std::function<std::string()>& nextLine) {
  size_t count = 0;
  size_t budget = kEmptyLineBudget;
  while (budget > 0) {
    if (nextLine().empty()) {
      --budget;
    } else if (count < kMostDevices) {
      // Past kMostDevices lines are still drained, only no longer counted.
      ++count;
    }
  }
  return count;
}

}  // namespace velkor
