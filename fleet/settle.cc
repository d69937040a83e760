// SPDX-License-Identifier: Apache-2.0
#include "fleet/settle.h"

#include <algorithm>
#include <thread>

namespace velkor::fleet {
namespace {

// Waits for adb's listing to hold still. ListSettled returns the first listing at once if it
// started no server and shows no passing state; otherwise it lists again until the devices are
// quiet or the limit is reached, taking time and sleep from the given clock.
bool AnySettling(const std::vector<ListedDevice>& devices) {
  return std::any_of(devices.begin(), devices.end(), [](const ListedDevice& d) { return IsPassingState(d.state); });
}

// Order counts: the same devices listed in another order are a change.
bool Same(const std::vector<ListedDevice>& a, const std::vector<ListedDevice>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ListedDevice& x, const ListedDevice& y) {
    return x.serial == y.serial && x.state == y.state;
  });
}

}  // namespace

SettleClock RealSettleClock() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

Result<std::vector<ListedDevice>> ListSettled(RecorderSource& source, const SettleClock& clock,
                                              const std::function<void(const std::vector<ListedDevice>&)>& onWaiting,
                                              std::chrono::milliseconds limit) {
  Result<std::vector<ListedDevice>> listed = source.ListAttached();
  if (!listed.ok()) return listed;
  if (!source.StartedAdbServer() && !AnySettling(listed.value())) return listed;
  if (onWaiting) onWaiting(listed.value());

  const auto start = clock.now();
  auto stillSince = start;
  std::vector<ListedDevice> last = listed.value();
  for (;;) {
    const auto now = clock.now();
    // Any change restarts the still period: one seen at 750 ms allows settling from 1750 ms on.
    if (!AnySettling(last) && now - stillSince >= kSettleStill) break;
    if (now - start >= limit) break;
    // The last pause is cut to the time left: 4900 ms into a 5000 ms limit, it sleeps 100 ms.
    clock.sleep(std::min(kSettlePeriod, std::chrono::duration_cast<std::chrono::milliseconds>(limit - (now - start))));
    Result<std::vector<ListedDevice>> again = source.ListAttached();
    if (!again.ok()) return again;
    if (!Same(again.value(), last)) {
      stillSince = clock.now();
      last = again.value();
    }
  }
  return last;
}

}  // namespace velkor::fleet
