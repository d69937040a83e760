// SPDX-License-Identifier: Apache-2.0
// The argument lines given to the bridge tool.
#include "core/bridge_commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/command_line.h"

namespace velkor {
namespace {

using Arguments = std::vector<std::string>;

// An empty serial drops the -s option altogether instead of passing an empty argument.
TEST(BridgeCommandsTest, LinesWithoutASelectedDevice) {
  EXPECT_EQ(EnableServiceLine(""), "shell adbenable");
  EXPECT_EQ(ForwardLine(""), "forward tcp:8888 tcp:9000");
  EXPECT_EQ(RemoveForwardLine(""), "forward --remove tcp:8888");
}

TEST(BridgeCommandsTest, LinesNamingTheSelectedDevice) {
  EXPECT_EQ(EnableServiceLine("ABC123"), "-s ABC123 shell adbenable");
  EXPECT_EQ(ForwardLine("ABC123"), "-s ABC123 forward tcp:8888 tcp:9000");
  // Only the local port: adb refuses a removal that also names the remote one.
  EXPECT_EQ(RemoveForwardLine("ABC123"), "-s ABC123 forward --remove tcp:8888");
}

// Colons, dots and dashes in a serial must not bring in quotes or escapes.
TEST(BridgeCommandsTest, NetworkSerialStaysAsItIs) {
  EXPECT_EQ(ForwardLine("127.0.0.1:5555"), "-s 127.0.0.1:5555 forward tcp:8888 tcp:9000");
  EXPECT_EQ(RemoveForwardLine("emulator-5554"), "-s emulator-5554 forward --remove tcp:8888");
}

TEST(BridgeCommandsTest, LongestSerialFitsTheCommandLineBuffer) {
  // Plain letters need no quoting, so each line is the serial plus its fixed words.
  const std::string serial(kLongestSerial, 'S');
  for (const std::string& line : {EnableServiceLine(serial), ForwardLine(serial), RemoveForwardLine(serial)}) {
    // Strictly less, which leaves room for a terminating null.
    EXPECT_LT(line.size(), kCommandLineCapacity) << line;
  }
}

struct SerialCase {
  const char* name;
  std::string serial;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const SerialCase& c, std::ostream* os) {
  *os << c.name;
}

class AwkwardSerialTest : public ::testing::TestWithParam<SerialCase> {};

// Checks the round trip, not the quoting itself: "my device" has to come back as one argument, so
// the first line splits into four arguments and not five.
TEST_P(AwkwardSerialTest, SerialStaysOneArgumentWhenTheLineIsSplit) {
  const std::string& serial = GetParam().serial;
  EXPECT_EQ(SplitCommandLine(EnableServiceLine(serial)), (Arguments{"-s", serial, "shell", "adbenable"}));
  EXPECT_EQ(SplitCommandLine(ForwardLine(serial)), (Arguments{"-s", serial, "forward", "tcp:8888", "tcp:9000"}));
  EXPECT_EQ(SplitCommandLine(RemoveForwardLine(serial)), (Arguments{"-s", serial, "forward", "--remove", "tcp:8888"}));
}

// The serials are C++ literals: "dev\\" holds a single backslash at its end. With a blank as well,
// the serial needs quotes, and by the usual Windows rules a lone backslash before the closing
// quote would escape it and run the serial into the next word.
const SerialCase kSerialCases[] = {
    {"Plain", "ABC123"},
    {"Blank", "my device"},
    {"Tab", "my\tdevice"},
    {"Quote", "ab\"cd"},
    {"QuoteAtStart", "\"ab"},
    {"BackslashBeforeQuote", "ab\\\"cd"},
    {"TrailingBackslash", "dev\\"},
    {"BlankAndTrailingBackslash", "my dev\\"},
    {"CommandsOfItsOwn", "x shell rm -rf /sdcard"},
    {"Ampersand", "a&b & c"},
};

// No name generator is given, so the cases are numbered 0 to 9 in table order; a new row in the
// middle shifts the later numbers.
INSTANTIATE_TEST_SUITE_P(Serials, AwkwardSerialTest, ::testing::ValuesIn(kSerialCases));

}  // namespace
}  // namespace velkor
