// SPDX-License-Identifier: Apache-2.0
// The audit's time text: UTC with milliseconds, "2026-01-31T09:26:11.123Z",
// which sorts as it reads. Rows written before milliseconds were kept say
// "2026-01-31T09:26:11Z" and are read as the same second's first moment.
// The calendar is computed here, so neither gmtime_r nor gmtime_s is needed.
#ifndef VELKOR_FLEET_AUDIT_TIME_H_
#define VELKOR_FLEET_AUDIT_TIME_H_

#include <cstdint>
#include <optional>
#include <string>

namespace velkor::fleet {

// A moment on the proleptic Gregorian calendar, without a zone.
struct CivilTime {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
};

// Milliseconds since 1970-01-01 00:00 of the same calendar, and back.
// Neither checks the fields' ranges: a caller that reads them checks.
std::int64_t MillisecondsOfCivil(const CivilTime& time);
CivilTime CivilOfMilliseconds(std::int64_t milliseconds);

// The number of days the month has in that year.
unsigned DaysInMonth(std::int64_t year, unsigned month);

// A UTC second as the audit once wrote it: "2026-01-31T09:26:11Z".
std::string UtcTimestamp(std::int64_t utcSeconds);
// A UTC millisecond as the audit writes it: "2026-01-31T09:26:11.123Z".
std::string UtcTimestampMs(std::int64_t utcMilliseconds);
// Now, to the second.
std::string UtcTimestampNow();

// Either of the audit's two forms, as milliseconds since 1970 (UTC);
// nullopt for any other text.
std::optional<std::int64_t> ParseUtcTimestamp(const std::string& text);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_AUDIT_TIME_H_
