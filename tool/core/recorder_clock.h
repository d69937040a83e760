// The clock text the recorder is set to: its own zone, UTC+8, whatever the
// computer's zone is. The dialog shows it so the user sees what was set.
#ifndef DORVANE_CORE_RECORDER_CLOCK_H_
#define DORVANE_CORE_RECORDER_CLOCK_H_

#include <string>

namespace dorvane {

// "YYYY-MM-DD HH:MM:SS" of utcSeconds (seconds since 1970 UTC) in UTC+8.
std::string RecorderClockText(long long utcSeconds);

}  // namespace dorvane

#endif  // DORVANE_CORE_RECORDER_CLOCK_H_
