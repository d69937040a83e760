// SPDX-License-Identifier: Apache-2.0
// Templates from Config.ini are the user's text: only one integer is ever
// filled in, and nothing else may read an argument.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tool/core/message_format.h"

namespace dorvane {
namespace {

struct Case {
  const char* templ;
  int value;
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.templ << "\" with " << c.value; }

class FormatWithOneIntegerTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormatWithOneIntegerTest, FillsOnlyTheFirstIntegerConversion) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatWithOneInteger(c.templ, c.value), c.expected) << "template: " << c.templ;
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FormatWithOneIntegerTest,
    ::testing::Values(
        // The conversions a template may hold, with printf's output.
        Case{"sync failed: %d", 6, "sync failed: 6"}, Case{"code %i.", 2, "code 2."},
        Case{"%u", 65535, "65535"}, Case{"0x%04X", 255, "0x00FF"}, Case{"%x", 255, "ff"},
        Case{"%o", 8, "10"}, Case{"[%5d]", 8, "[    8]"}, Case{"[%-5d]", 8, "[8    ]"},
        Case{"[%+d]", 8, "[+8]"}, Case{"%.3d", 7, "007"}, Case{"%ld %lld %hd", 9, "9 %lld %hd"},
        Case{"%hhu", 258, "2"}, Case{"%I64d", 3, "3"},
        // No conversion, and percent signs.
        Case{"no code here", 2, "no code here"}, Case{"100%% done %d", 8, "100% done 8"},
        Case{"", 2, ""}, Case{"ends with %", 2, "ends with %"},
        // Only one integer: a second conversion appears as written.
        Case{"%d and %d", 2, "2 and %d"},
        // Conversions that would read something else, or write: literal.
        Case{"%s failed", 2, "%s failed"}, Case{"%n%d", 2, "%n2"}, Case{"%p %d", 2, "%p 2"},
        Case{"%f %d", 2, "%f 2"}, Case{"%c", 65, "%c"}, Case{"%*d", 2, "%*d"}, Case{"%.*d", 2, "%.*d"},
        Case{"%1$d", 2, "%1$d"}, Case{"%s%s%s%s%s%n", 2, "%s%s%s%s%s%n"},
        // Widths that would make a huge text are not conversions.
        Case{"%99999d", 2, "%99999d"}, Case{"%.5000d", 2, "%.5000d"},
        // Chinese text around the conversion stays as it is.
        Case{"时间同步失败（错误码 %d）。", 6, "时间同步失败（错误码 6）。"}));

TEST(FillFieldsTest, FillsEachNamedPartOnceAndLeavesTheRest) {
  const struct {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"Recorder {serial} is back", "Recorder emulator-5556 is back"},
      {"{serial}{serial}", "emulator-5556emulator-5556"},
      {"{unknown} {serial", "{unknown} {serial"},
      {"{}", "{}"},
      {"{time} (UTC+8)", "{serial} (UTC+8)"},  // a value is never filled again
      {"%d %s {cause}", "%d %s adb: error: x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FillFields(c.templ, {{"serial", "emulator-5556"}, {"time", "{serial}"}, {"cause", "adb: error: x"}}),
              c.expected)
        << c.templ;
  }
}

}  // namespace
}  // namespace dorvane
