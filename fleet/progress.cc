// SPDX-License-Identifier: Apache-2.0
#include "fleet/progress.h"

namespace velkor::fleet {

Progress::Progress(std::size_t total, ProgressWatcher watcher) : watcher_(std::move(watcher)) {
  counts_.total = total;
  if (watcher_) watcher_(counts_);
}

void Progress::Count(bool ok) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.done;
  if (!ok) ++counts_.failed;
  // Under the lock: the watcher sees the counts in order.
  if (watcher_) watcher_(counts_);
}

ProgressCounts Progress::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

}  // namespace velkor::fleet
