// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/win32_time.h"

#include <cstdio>

namespace dorvane::win32 {
namespace {

// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
constexpr long long kIntervalsPerMillisecond = 10000;
// 1601 to 1970 is 134774 days (369 years with 89 leap days) of 86400000 ms each.
constexpr long long kMillisecondsFrom1601To1970 = 11644473600000LL;

}  // namespace

long long UnixMillisecondsFromFileTime(const FILETIME& time) {
  // The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
  const unsigned long long intervals =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Dividing while the count still runs from 1601 makes truncation round down before 1970 too: one
  // interval before 1970 gives -1, not 0.
  return static_cast<long long>(intervals / kIntervalsPerMillisecond) - kMillisecondsFrom1601To1970;
}

FILETIME FileTimeFromUnixMilliseconds(long long utcMs) {
  // The sum must not be negative: a moment before 1601 wraps to a huge unsigned count.
  const unsigned long long intervals =
      static_cast<unsigned long long>(utcMs + kMillisecondsFrom1601To1970) * kIntervalsPerMillisecond;
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(intervals & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
  return time;
}

long long UtcMillisecondsNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UnixMillisecondsFromFileTime(now);
}

std::string LocalTimeText(long long utcMs) {
  const FILETIME utc = FileTimeFromUnixMilliseconds(utcMs);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // Counts with the top bit set are refused, so a moment just before 1601 gives an empty string.
  if (!FileTimeToSystemTime(&utc, &universal)) return std::string();
  // The zone's rule for that date, not today's offset: a summer moment read
  // in winter keeps its summer time.
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) local = universal;
  char text[32];
  // Milliseconds are dropped, not rounded.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute, local.wSecond);
  return text;
}

}  // namespace dorvane::win32
