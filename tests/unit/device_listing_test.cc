// SPDX-License-Identifier: Apache-2.0
// Reading serials from console output of "adb devices", as a POSIX shell
// and as cmd.exe show it.
#include "base/device_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/console_runner.h"

namespace velkor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What adb 29 printed through /bin/sh when it first had to start its server
// (its messages go to standard error, which the console merges).
constexpr char kShellColdStart[] =
    "* daemon not running; starting now at tcp:15037\n"
    "* daemon started successfully\n"
    "List of devices attached\n"
    "emulator-5554\tdevice\n"
    "127.0.0.1:5601\toffline\n"
    "\n";

// What cmd.exe shows: its banner, the echoed command and prompt, CR LF.
constexpr char kCmdSession[] =
    "Microsoft Windows [Version 10.0.19045.3803]\r\n"
    "(c) Microsoft Corporation. All rights reserved.\r\n"
    "\r\n"
    "C:\\Tools\\Dorvane>\"C:\\Tools\\Dorvane\\adb\\adb.exe\" devices\r\n"
    "List of devices attached\r\n"
    "8HX0219A12004871\tdevice\r\n"
    "\r\n"
    "\r\n"
    "C:\\Tools\\Dorvane>exit\r\n";

// The name becomes the end of the test's name, so gtest needs it unique and made of letters and
// digits, without blanks or dashes.
struct ListingCase {
  const char* name;
  std::string output;
  std::vector<std::string> serials;
};

// Devices(2, "unauthorized") gives the header, DEV0 and DEV1 with that state, then an empty line.
std::string Devices(int count, const char* state = "device") {
  std::string text = "List of devices attached\n";
  for (int i = 0; i < count; ++i) text += "DEV" + std::to_string(i) + "\t" + state + "\n";
  return text + "\n";
}

// Must build its serials just as Devices() does: Devices(40) against FirstDevices(32) expects DEV0
// to DEV31, so the first ones are kept and DEV32 onwards dropped.
std::vector<std::string> FirstDevices(int count) {
  std::vector<std::string> serials;
  for (int i = 0; i < count; ++i) serials.push_back("DEV" + std::to_string(i));
  return serials;
}

class ParseDeviceListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ParseDeviceListingTest, Serials) { EXPECT_EQ(ParseDeviceListing(GetParam().output), GetParam().serials); }

// A serial of 31 characters is kept; one of 32 is passed over and the next device still read. In
// CmdSession the empty line after the banner is the first and the two after the device are the
// second and third, so the reading ends before the echoed exit.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ParseDeviceListingTest,
    ::testing::Values(
        ListingCase{"ShellColdStart", kShellColdStart, {"emulator-5554", "127.0.0.1:5601"}},
        ListingCase{"CmdSession", kCmdSession, {"8HX0219A12004871"}},
        ListingCase{"NoDevices", "List of devices attached\n\n", {}},
        ListingCase{"NoHeader", "adb: not found\n\n", {}},
        ListingCase{"Empty", "", {}},
        ListingCase{"AnyState", Devices(2, "unauthorized"), FirstDevices(2)},
        ListingCase{"FortyGiveThirtyTwo", Devices(40), FirstDevices(32)},
        ListingCase{"ExactlyThirtyOneCharacters", "List of devices attached\n" + std::string(31, 'S') + "\tdevice\n",
                    {std::string(31, 'S')}},
        ListingCase{"TooLongSkippedWithoutSlot",
                    "List of devices attached\n" + std::string(32, 'T') + "\tdevice\nNEXT\tdevice\n", {"NEXT"}},
        ListingCase{"OneCharacterLineSkipped", "List of devices attached\nX\nAB\tdevice\n", {"AB"}},
        ListingCase{"BlankLineTakesNoSlot", "List of devices attached\n   \t \nAB\tdevice\n", {"AB"}},
        ListingCase{"LeadingBlanksBeforeSerial", "List of devices attached\n  AB\tdevice\n", {"AB"}},
        ListingCase{"HeaderOnlyByItsMark", "DEVX\tdevice\nList of devices attached\nAB\tdevice\n", {"AB"}},
        // Three empty lines end the reading wherever they come.
        ListingCase{"ThirdEmptyLineEnds", "\n\nList of devices attached\nAB\tdevice\n\nLATE\tdevice\n", {"AB"}},
        ListingCase{"SerialContainingExit", "List of devices attached\nexit-7\tdevice\n\n", {"exit-7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeLine, EndsAndRest) {
  struct Case {
    std::string text;
    std::string line;
    std::string rest;
  };
  // A carriage return goes only with the line feed right after it: "a\r\nb" gives "a", while the
  // one inside "a\rb\n" stays. Text without a line feed is taken whole and leaves nothing.
  const Case cases[] = {
      {"a\r\nb", "a", "b"}, {"a\nb", "a", "b"}, {"\r\nx", "", "x"}, {"tail", "tail", ""},
      {"", "", ""},         {"a\rb\n", "a\rb", ""},
  };
  for (const Case& c : cases) {
    // TakeLine cuts the line off its argument, so it gets a copy and c.text stays whole for the
    // failure message.
    std::string text = c.text;
    EXPECT_EQ(TakeLine(text), c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(CountConsoleLines, CountsUpToThirtyTwoUntilTheThirdEmptyLine) {
  std::string output = std::string(kCmdSession);
  // Five lines hold text before the third empty one: two of banner, the echoed command, the header
  // and the device. Empty lines are not counted.
  EXPECT_EQ(CountConsoleLines([&] { return output.empty() ? std::string() : TakeLine(output); }), 5u);
  std::string many;
  // Fifty lines with no empty one among them, so only the limit of 32 can end the count.
  for (int i = 0; i < 50; ++i) many += "line\n";
  EXPECT_EQ(CountConsoleLines([&] { return many.empty() ? std::string() : TakeLine(many); }), 32u);
}

}  // namespace
}  // namespace velkor
