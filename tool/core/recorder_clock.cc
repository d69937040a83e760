/*
 * Turns a UTC second count into recorder clock text by adding the fixed eight hours, splitting the
 * sum into a day number and a second of the day, and converting the day number to a date
 * arithmetically.
 */
#include "core/recorder_clock.h"

#include <cstdio>

namespace dorvane {
namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kRecorderZoneSeconds = 8 * 3600;

struct Date {
  long long year;
  int month;
  int day;
};

// The proleptic Gregorian date of a day number (0 is 1970-01-01), by
// whole 400-year eras, so it needs no table and no C library zone state.
Date DateOfDay(long long days) {
  // Moves day 0 to 0000-03-01. Years then begin in March, so a leap day comes last and month
  // lengths follow one formula.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string RecorderClockText(long long utcSeconds) {
  const long long local = utcSeconds + kRecorderZoneSeconds;
  long long days = local / kSecondsPerDay;
  long long second = local % kSecondsPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: local -1 becomes day -1,
  // second 86399, which is 1969-12-31 23:59:59.
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  const Date date = DateOfDay(days);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:%02lld:%02lld", date.year, date.month, date.day,
                second / 3600, second / 60 % 60, second % 60);
  return text;
}

}  // namespace dorvane
