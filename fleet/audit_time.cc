// SPDX-License-Identifier: Apache-2.0
#include "fleet/audit_time.h"

#include <chrono>

#include "base/civil_date.h"

namespace velkor::fleet {
namespace {

// Converts between milliseconds since 1970, calendar fields and the audit's UTC text. Formatting
// goes through CivilOfMilliseconds and DateAndSecond, and the caller adds the suffix; parsing
// checks the shape, then the ranges, and only then computes milliseconds. Whole days are left to
// DaysFromCivil and CivilFromDays, so the arithmetic here covers the time within a day.
constexpr std::int64_t kMsPerDay = 86400000;

// Fills from the right over a string of zeros, so 7 at width 3 gives "007"; digits beyond the
// width are dropped.
std::string Digits(unsigned value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10) text[static_cast<std::size_t>(i)] = char('0' + value % 10);
  return text;
}

// "2026-01-31T09:26:11", the part both forms share.
std::string DateAndSecond(const CivilTime& t) {
  return std::to_string(t.year) + "-" + Digits(t.month, 2) + "-" + Digits(t.day, 2) + "T" + Digits(t.hour, 2) + ":" +
         Digits(t.minute, 2) + ":" + Digits(t.second, 2);
}

// Reads `count` digits at pos; false when any is not a digit.
bool ReadDigits(const std::string& text, std::size_t pos, std::size_t count, unsigned& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

}  // namespace

std::int64_t MillisecondsOfCivil(const CivilTime& t) {
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return days * kMsPerDay + ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
         t.millisecond;
}

CivilTime CivilOfMilliseconds(std::int64_t milliseconds) {
  std::int64_t days = milliseconds / kMsPerDay;
  std::int64_t rest = milliseconds % kMsPerDay;
  // Division truncates toward zero, so a moment before 1970 leaves a negative rest. For -1 ms, day
  // 0 and rest -1 become day -1 and rest 86399999, which is 1969-12-31T23:59:59.999.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  CivilTime t;
  const CivilDate date = CivilFromDays(days);
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  auto ms = static_cast<unsigned>(rest);
  t.millisecond = ms % 1000;
  t.second = ms / 1000 % 60;
  t.minute = ms / 60000 % 60;
  t.hour = ms / 3600000;
  return t;
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
  std::int64_t nextYear = month == 12 ? year + 1 : year;
  unsigned nextMonth = month == 12 ? 1 : month + 1;
  // The distance between two firsts of the month takes leap years from DaysFromCivil: March 1 less
  // February 1 is 29 in 2024.
  return static_cast<unsigned>(DaysFromCivil(nextYear, nextMonth, 1) - DaysFromCivil(year, month, 1));
}

std::string UtcTimestamp(std::int64_t utcSeconds) {
  return DateAndSecond(CivilOfMilliseconds(utcSeconds * 1000)) + "Z";
}

std::string UtcTimestampMs(std::int64_t utcMilliseconds) {
  CivilTime t = CivilOfMilliseconds(utcMilliseconds);
  return DateAndSecond(t) + "." + Digits(t.millisecond, 3) + "Z";
}

std::string UtcTimestampNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return UtcTimestamp(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::optional<std::int64_t> ParseUtcTimestamp(const std::string& text) {
  // "YYYY-MM-DDTHH:MM:SS" then "Z" or ".mmmZ".
  unsigned year = 0;
  CivilTime t;
  // The size test comes first because it keeps every fixed index below, up to 19, inside the text.
  bool shape = text.size() >= 20 && ReadDigits(text, 0, 4, year) && text[4] == '-' && ReadDigits(text, 5, 2, t.month) &&
               text[7] == '-' && ReadDigits(text, 8, 2, t.day) && text[10] == 'T' && ReadDigits(text, 11, 2, t.hour) &&
               text[13] == ':' && ReadDigits(text, 14, 2, t.minute) && text[16] == ':' &&
               ReadDigits(text, 17, 2, t.second);
  if (!shape) return std::nullopt;
  if (text.size() == 20) {
    if (text[19] != 'Z') return std::nullopt;
  } else if (text.size() != 24 || text[19] != '.' || !ReadDigits(text, 20, 3, t.millisecond) || text[23] != 'Z') {
    return std::nullopt;
  }
  t.year = year;
  // The month is checked before DaysInMonth is called with it. "2026-02-29" fails on the day, and
  // a leap second's 60 is refused.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return MillisecondsOfCivil(t);
}

}  // namespace velkor::fleet
