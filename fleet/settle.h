// SPDX-License-Identifier: Apache-2.0
// A listing taken while adb settles is partial: a server that has only just
// started finds recorders over its first second or two, and a recorder it
// has just found is offline, connecting or authorizing for a moment. adb's
// own answer is wait-for-device; the fleet waits likewise, bounded, before
// it chooses recorders, so that "--all" means every recorder docked.
#ifndef VELKOR_FLEET_SETTLE_H_
#define VELKOR_FLEET_SETTLE_H_

#include <chrono>
#include <functional>
#include <vector>

#include "base/device_listing.h"
#include "base/status.h"
#include "fleet/recorder_source.h"

namespace velkor::fleet {

constexpr std::chrono::milliseconds kSettlePeriod{250};  // between listings while it settles
constexpr std::chrono::milliseconds kSettleStill{1000};  // unchanged this long: settled
constexpr std::chrono::milliseconds kSettleLimit{5000};  // the longest wait

// The clock the wait is measured and slept by; tests hand in a fake one.
struct SettleClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
SettleClock RealSettleClock();

// Lists the source's recorders. When the listing started adb's server or
// holds a recorder still settling, lists again every kSettlePeriod until
// the listing (serials and states) has held still for kSettleStill with no
// recorder settling, at most limit; then the last listing is the answer,
// whatever states it holds. onWaiting is told once, with the listing that
// made it wait. A listing that fails ends the wait with its failure.
Result<std::vector<ListedDevice>> ListSettled(RecorderSource& source, const SettleClock& clock,
                                              const std::function<void(const std::vector<ListedDevice>&)>& onWaiting,
                                              std::chrono::milliseconds limit = kSettleLimit);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_SETTLE_H_
