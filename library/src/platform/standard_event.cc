// SPDX-License-Identifier: Apache-2.0
#include "platform/standard_event.h"

namespace velkor::platform {

void StandardEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  changed_.notify_one();
}

bool StandardEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [this] { return set_; })) return false;
  // Cleared under the same lock, so one Set releases one wait; two Sets with no wait between them
  // count as one.
  set_ = false;
  return true;
}

}  // namespace velkor::platform
