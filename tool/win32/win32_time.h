// SPDX-License-Identifier: Apache-2.0
// The computer's clock as the board reads it: milliseconds since 1970 UTC,
// and a moment as the user reads it in the computer's time zone.
#ifndef DORVANE_WIN32_WIN32_TIME_H_
#define DORVANE_WIN32_WIN32_TIME_H_

#include <windows.h>

#include <string>

namespace dorvane::win32 {

// A FILETIME as milliseconds since 1970-01-01 00:00 UTC, rounded down, and
// back.
long long UnixMillisecondsFromFileTime(const FILETIME& time);
FILETIME FileTimeFromUnixMilliseconds(long long utcMs);

long long UtcMillisecondsNow();
// "2026-01-31 17:26:11" in the computer's time zone (with the daylight
// saving of that date); the UTC time when the zone cannot be applied.
std::string LocalTimeText(long long utcMs);

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_WIN32_TIME_H_
