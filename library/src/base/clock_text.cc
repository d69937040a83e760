// SPDX-License-Identifier: Apache-2.0
#include "base/clock_text.h"

#include <cstdio>

#include "base/civil_date.h"

namespace velkor {
namespace {

// Formats a UTC second as a clock text eight hours ahead and turns a bias in minutes into whole
// hours, by arithmetic and CivilFromDays, without asking for the computer's own zone.
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kChinaOffset = 8 * 3600;

}  // namespace

std::string ClockText(std::int64_t utcSeconds) {
  std::int64_t local = utcSeconds + kChinaOffset;
  std::int64_t days = local / kSecondsPerDay;
  std::int64_t second = local % kSecondsPerDay;
  // Before the local epoch the remainder is negative: a local value of -1 becomes second 86399 of
  // day -1, 1969-12-31 23:59:59.
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  CivilDate date = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(date.year),
                date.month, date.day, static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
  return text;
}

int ZoneHours(int biasMinutes) { return -biasMinutes / 60; }

}  // namespace velkor
