// SPDX-License-Identifier: Apache-2.0
// Local time as people read and type it: the history's times shown in the
// computer's zone with its offset ("2026-01-31 17:26:11 +08:00"), and the
// times given to --since and --until read in that zone. The zone is a
// function, so the formats are tested with a fixed offset, and the C
// library's zone (TZ, daylight saving included) is used by the program.
#ifndef VELKORCTL_LOCAL_TIME_H_
#define VELKORCTL_LOCAL_TIME_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velkorctl {

// Minutes east of UTC that local time is at a UTC instant (milliseconds
// since 1970).
using ZoneOffset = std::function<int(std::int64_t utcMs)>;

// The C library's zone, read afresh when made (localtime_r, localtime_s).
ZoneOffset SystemZoneOffset();
// Always the same offset.
ZoneOffset FixedZoneOffset(int minutesEast);

// "2026-01-31 17:26:11 +08:00"
std::string LocalTimeText(std::int64_t utcMs, const ZoneOffset& zone);

// The forms ParseLocalPeriod reads, as a message names them.
extern const char kLocalTimeForms[];

// What a person means by a local time: the whole day of "YYYY-MM-DD", the
// minute of "YYYY-MM-DD HH:MM", the second of "YYYY-MM-DDTHH:MM:SS".
struct LocalPeriod {
  std::int64_t startUtcMs = 0;
  std::int64_t endUtcMs = 0;  // the first moment after it
};
// nullopt for any other text, or a date or time that does not exist.
std::optional<LocalPeriod> ParseLocalPeriod(const std::string& text, const ZoneOffset& zone);

}  // namespace velkorctl

#endif  // VELKORCTL_LOCAL_TIME_H_
