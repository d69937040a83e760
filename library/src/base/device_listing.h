// SPDX-License-Identifier: Apache-2.0
// Reading the serials of attached devices from the console output of the
// bridge tool's "devices" command.
#ifndef VELKOR_BASE_DEVICE_LISTING_H_
#define VELKOR_BASE_DEVICE_LISTING_H_

#include <functional>
#include <string>
#include <vector>

namespace velkor {

constexpr size_t kDeviceSlotSize = 32;
constexpr size_t kMostDevices = 32;
constexpr size_t kEmptyLineBudget = 3;
constexpr char kListingHeaderMark[] = "of devices";

// Takes the first line off text: the text before the first LF without a CR
// before it, or all of text when it holds no LF.
std::string TakeLine(std::string& text);

// Takes lines from nextLine until the third empty one. After the header
// line (the one holding "of devices"), each line of at least 2 characters
// gives its first word as a serial, whatever the device's state; a word too
// long for a slot (over 31 characters) or a line of blanks takes no slot.
// At most 32 serials.
std::vector<std::string> ParseDeviceListing(const std::function<std::string()>& nextLine);

// The same over collected output held in one text.
std::vector<std::string> ParseDeviceListing(std::string output);

// A state adb leaves by itself within moments ("offline", "connecting",
// "authorizing"): a listing holding one has not settled yet.
bool IsPassingState(const std::string& state);

// A device line of the listing: its serial and the state word after it
// ("device", "offline", "unauthorized", ...; empty when the line has none).
struct ListedDevice {
  std::string serial;
  std::string state;
  // "adb devices -l" gives each device a transport id, new each time it is
  // attached again; "" without one.
  std::string transportId;
};

// ParseDeviceListing's rules over collected output (the same serials in the
// same order), keeping each device's state word as well.
std::vector<ListedDevice> ParseDeviceStates(std::string output);

// Counts the lines of a console's output up to the third empty one, at most
// 32 (the early build reads its console this way and keeps nothing).
size_t CountConsoleLines(const std::function<std::string()>& nextLine);

}  // namespace velkor

#endif  // VELKOR_BASE_DEVICE_LISTING_H_
