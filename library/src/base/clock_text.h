// SPDX-License-Identifier: Apache-2.0
// The recorder's clock is set in China Standard Time (UTC+8) whatever zone
// the computer is in; the time-zone build also tells the computer's zone.
#ifndef VELKOR_BASE_CLOCK_TEXT_H_
#define VELKOR_BASE_CLOCK_TEXT_H_

#include <cstdint>
#include <string>

namespace velkor {

// The zone the recorder's clock is kept in, as a person reads it.
constexpr char kRecorderClockZone[] = "UTC+08:00";

// "YYYY-MM-DD hh:mm:ss" for the given UTC second plus 8 hours.
std::string ClockText(std::int64_t utcSeconds);

// Whole hours east of UTC from a bias in minutes (UTC = local + bias),
// dropping the fraction toward zero: -330 gives 5, 210 gives -3.
int ZoneHours(int biasMinutes);

}  // namespace velkor

#endif  // VELKOR_BASE_CLOCK_TEXT_H_
