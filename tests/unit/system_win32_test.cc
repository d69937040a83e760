// SPDX-License-Identifier: Apache-2.0
// The time zone, the console's names and the text mode of standard output
// on Windows. The cases both platforms share are in system_test.cc.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/env.h"
#include "system_probe.h"

namespace velkor::platform {
namespace {

// The zone is the computer's; under wine it is the one TZ named when the
// process started. CTest runs this program once per zone of the table
// (a skipped case fails there).
struct ZoneCase {
  const char* zone;
  int biasMinutes;  // UTC = local standard time + bias
};

const ZoneCase kZones[] = {
    {"UTC0", 0},
    {"CST-8", -480},
    {"IST-5:30", -330},
    {"NST3:30NDT,M3.2.0,M11.1.0", 210},
    // Daylight saving rules change nothing: only the base bias counts.
    {"EST5EDT,M3.2.0,M11.1.0", 300},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600},
    {":Asia/Kathmandu", -345},
    {":America/St_Johns", 210},
    {":Etc/GMT+12", 720},
};

TEST(TimeZoneBiasTest, IsTheBaseBiasOfTheZoneTheProcessRunsIn) {
  const char* zone = std::getenv("TZ");
  for (const ZoneCase& c : kZones) {
    if (zone != nullptr && std::string(zone) == c.zone) {
      EXPECT_EQ(DefaultEnv().TimeZoneBiasMinutes(), c.biasMinutes) << c.zone;
      return;
    }
  }
  GTEST_SKIP() << "TZ names none of the zones of the table";
}

TEST(PlatformNamesTest, ConsoleOfWindows) {
  EXPECT_EQ(DefaultEnv().ConsoleLineEnd(), "\r\n");
  // The tool's path in double quotes, so blanks and & in it do no harm.
  EXPECT_EQ(DefaultEnv().ConsoleCommand("C:\\Program Files\\R & D\\adb\\adb.exe", "devices"),
            "\"C:\\Program Files\\R & D\\adb\\adb.exe\" devices");
}

class TextModeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(output_.redirected()); }

  testing::StandardOutputToFile output_;
};

TEST_F(TextModeOutputTest, LeavesStandardOutputInTextMode) {
  DefaultEnv().WriteStandardOutput("x");
  std::fputs("a\n", stdout);
  std::fflush(stdout);
  EXPECT_EQ(output_.Written(), "xa\r\n");
}

}  // namespace
}  // namespace velkor::platform
