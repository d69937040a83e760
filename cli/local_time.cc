// SPDX-License-Identifier: Apache-2.0
#include "local_time.h"

#include <ctime>

#include "fleet/audit_time.h"

namespace velkorctl {

using velkor::fleet::CivilOfMilliseconds;
using velkor::fleet::CivilTime;
using velkor::fleet::MillisecondsOfCivil;

namespace {

constexpr std::int64_t kMsPerMinute = 60000;

std::string TwoDigits(unsigned value) { return std::string(1, char('0' + value / 10 % 10)) + char('0' + value % 10); }

// The offset at that instant: the local clock's fields read as if they
// were UTC, less the instant itself.
int OffsetFromCLibrary(std::int64_t utcMs) {
  std::int64_t seconds = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
  std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &instant) != 0) return 0;
#else
  if (localtime_r(&instant, &local) == nullptr) return 0;
#endif
  CivilTime fields;
  fields.year = static_cast<std::int64_t>(local.tm_year) + 1900;
  fields.month = static_cast<unsigned>(local.tm_mon + 1);
  fields.day = static_cast<unsigned>(local.tm_mday);
  fields.hour = static_cast<unsigned>(local.tm_hour);
  fields.minute = static_cast<unsigned>(local.tm_min);
  fields.second = static_cast<unsigned>(local.tm_sec);
  return static_cast<int>((MillisecondsOfCivil(fields) - seconds * 1000) / kMsPerMinute);
}

// The UTC instant a local clock reading stands for: the offset is looked
// up at a first guess and again at the instant that guess gives, so a
// reading near a change of offset takes the offset in force then.
std::int64_t UtcOfLocal(std::int64_t localMs, const ZoneOffset& zone) {
  std::int64_t guess = localMs - zone(localMs) * kMsPerMinute;
  return localMs - zone(guess) * kMsPerMinute;
}

bool ReadNumber(const std::string& text, std::size_t pos, std::size_t count, unsigned& value) {
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

bool ReadDate(const std::string& text, CivilTime& t) {
  unsigned year = 0;
  if (!ReadNumber(text, 0, 4, year) || text[4] != '-' || !ReadNumber(text, 5, 2, t.month) || text[7] != '-' ||
      !ReadNumber(text, 8, 2, t.day)) {
    return false;
  }
  t.year = year;
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= velkor::fleet::DaysInMonth(t.year, t.month);
}

bool ReadClock(const std::string& text, std::size_t pos, bool withSeconds, CivilTime& t) {
  if (!ReadNumber(text, pos, 2, t.hour) || text[pos + 2] != ':' || !ReadNumber(text, pos + 3, 2, t.minute)) {
    return false;
  }
  if (withSeconds && (text[pos + 5] != ':' || !ReadNumber(text, pos + 6, 2, t.second))) return false;
  return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

const char kLocalTimeForms[] = "YYYY-MM-DD, \"YYYY-MM-DD HH:MM\" or YYYY-MM-DDTHH:MM:SS, in local time";

ZoneOffset SystemZoneOffset() {
#if defined(_WIN32)
  _tzset();
#else
  tzset();
#endif
  return OffsetFromCLibrary;
}

ZoneOffset FixedZoneOffset(int minutesEast) {
  return [minutesEast](std::int64_t) { return minutesEast; };
}

std::string LocalTimeText(std::int64_t utcMs, const ZoneOffset& zone) {
  int offset = zone(utcMs);
  CivilTime t = CivilOfMilliseconds(utcMs + offset * kMsPerMinute);
  unsigned magnitude = static_cast<unsigned>(offset < 0 ? -offset : offset);
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day) + " " + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second) + " " + (offset < 0 ? "-" : "+") + TwoDigits(magnitude / 60) +
         ":" + TwoDigits(magnitude % 60);
}

std::optional<LocalPeriod> ParseLocalPeriod(const std::string& text, const ZoneOffset& zone) {
  CivilTime start;
  std::int64_t length = 0;
  if (text.size() == 10 && ReadDate(text, start)) {
    length = 24 * 60 * kMsPerMinute;
  } else if (text.size() == 16 && ReadDate(text, start) && text[10] == ' ' && ReadClock(text, 11, false, start)) {
    length = kMsPerMinute;
  } else if (text.size() == 19 && ReadDate(text, start) && text[10] == 'T' && ReadClock(text, 11, true, start)) {
    length = 1000;
  } else {
    return std::nullopt;
  }
  // The end is the local reading after the period, converted on its own:
  // a day on which the clocks change is 23 or 25 hours long.
  std::int64_t localStart = MillisecondsOfCivil(start);
  return LocalPeriod{UtcOfLocal(localStart, zone), UtcOfLocal(localStart + length, zone)};
}

}  // namespace velkorctl
