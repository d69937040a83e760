// SPDX-License-Identifier: Apache-2.0
// The recorder's clock text (always UTC+8) and the computer's zone in hours.
#include "base/clock_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

namespace velkor {
namespace {

// The C library's own conversions between UTC seconds and calendar fields,
// the reference the code under test is checked against.
#ifdef _WIN32
std::int64_t SecondsOfUtcFields(std::tm* fields) { return static_cast<std::int64_t>(::_mkgmtime64(fields)); }
bool UtcFieldsOf(std::int64_t seconds, std::tm* fields) {
  const __time64_t value = seconds;
  return ::_gmtime64_s(fields, &value) == 0;
}
#else
std::int64_t SecondsOfUtcFields(std::tm* fields) { return static_cast<std::int64_t>(::timegm(fields)); }
bool UtcFieldsOf(std::int64_t seconds, std::tm* fields) {
  const std::time_t value = static_cast<std::time_t>(seconds);
  return ::gmtime_r(&value, fields) != nullptr;
}
#endif

std::int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return SecondsOfUtcFields(&fields);
}

struct ClockCase {
  const char* name;
  int year, month, day, hour, minute, second;  // UTC
  const char* text;                            // in UTC+8
};

void PrintTo(const ClockCase& c, std::ostream* os) {
  *os << c.name;
}

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, GivesTheTimeInChinaStandardTime) {
  const ClockCase& c = GetParam();
  const std::int64_t seconds = Utc(c.year, c.month, c.day, c.hour, c.minute, c.second);
  EXPECT_EQ(ClockText(seconds), c.text) << "UTC seconds " << seconds;
}

const ClockCase kClockCases[] = {
    {"SameDay", 2020, 11, 9, 9, 26, 11, "2020-11-09 17:26:11"},
    {"IntoNewYear", 2020, 12, 31, 23, 30, 0, "2021-01-01 07:30:00"},
    {"EndOfFebruary", 2021, 2, 28, 16, 0, 0, "2021-03-01 00:00:00"},
    {"LeapDay", 2020, 2, 28, 16, 0, 0, "2020-02-29 00:00:00"},
    {"AfterLeapDay", 2020, 2, 29, 16, 0, 0, "2020-03-01 00:00:00"},
    {"LeapCentury", 2000, 2, 28, 16, 0, 0, "2000-02-29 00:00:00"},
    {"LastSecondOfTheDate", 2020, 11, 9, 15, 59, 59, "2020-11-09 23:59:59"},
    {"DateMovesOnAtSixteen", 2020, 11, 9, 16, 0, 0, "2020-11-10 00:00:00"},
    {"EndOfThirtyDayMonth", 2020, 4, 30, 16, 0, 0, "2020-05-01 00:00:00"},
    {"Epoch", 1970, 1, 1, 0, 0, 0, "1970-01-01 08:00:00"},
    {"PastThe32BitLimit", 2038, 1, 19, 3, 14, 8, "2038-01-19 11:14:08"},
    {"FarFuture", 2099, 12, 31, 16, 0, 0, "2100-01-01 00:00:00"},
    {"CenturyIsNoLeapYear", 2100, 2, 28, 16, 0, 0, "2100-03-01 00:00:00"},
};

INSTANTIATE_TEST_SUITE_P(Times, ClockTextTest, ::testing::ValuesIn(kClockCases));

TEST(ClockTextTest, SecondsBeforeTheEpochCountBackwards) {
  // 1969-12-31 15:59:59 UTC is 8 hours and 1 second before the epoch.
  EXPECT_EQ(ClockText(-(8 * 3600 + 1)), "1969-12-31 23:59:59");
  EXPECT_EQ(ClockText(-8 * 3600), "1970-01-01 00:00:00");
}

TEST(ClockTextSweepTest, AgreesWithTheCLibraryOverManyYears) {
  // Every 7919 seconds from 1999 to 2041: all hours, days, months and leap
  // years come by. The C library's breakdown of UTC+8 is the reference.
  for (std::int64_t seconds = Utc(1999, 1, 1, 0, 0, 0); seconds < Utc(2041, 1, 1, 0, 0, 0); seconds += 7919) {
    std::tm fields{};
    ASSERT_TRUE(UtcFieldsOf(seconds + 8 * 3600, &fields));
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &fields);
    const std::string text = ClockText(seconds);
    ASSERT_EQ(text, expected) << "UTC seconds " << seconds;
    ASSERT_EQ(text.size(), 19u);
  }
}

struct ZoneCase {
  int biasMinutes;
  int hours;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.biasMinutes << "min";
}

class ZoneHoursTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneHoursTest, NegatesTheBiasAndDropsTheFractionTowardZero) {
  EXPECT_EQ(ZoneHours(GetParam().biasMinutes), GetParam().hours) << "bias " << GetParam().biasMinutes;
}

INSTANTIATE_TEST_SUITE_P(Biases, ZoneHoursTest,
                         ::testing::Values(ZoneCase{-480, 8},    // China
                                           ZoneCase{300, -5},    // US Eastern
                                           ZoneCase{-330, 5},    // India, UTC+5:30
                                           ZoneCase{210, -3},    // Newfoundland, UTC-3:30
                                           ZoneCase{0, 0},       // UTC
                                           ZoneCase{-345, 5},    // Nepal, UTC+5:45
                                           ZoneCase{720, -12},   // UTC-12
                                           ZoneCase{-840, 14},   // Line Islands, UTC+14
                                           ZoneCase{-30, 0},     // half an hour east
                                           ZoneCase{30, 0},      // half an hour west
                                           ZoneCase{-59, 0}, ZoneCase{59, 0}, ZoneCase{-60, 1},
                                           ZoneCase{60, -1}));

}  // namespace
}  // namespace velkor
