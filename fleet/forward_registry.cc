// SPDX-License-Identifier: Apache-2.0
#include "fleet/forward_registry.h"

#include <utility>

namespace velkor::fleet {

// Counts the forwards being made and maps the finished ones by port, all under one mutex. A
// WillForward that returns true must be followed by one Forwarded, with or without a port, or
// CloseAndTake waits out its whole limit. What is held when that wait ends is handed over and the
// map left empty.
bool ForwardRegistry::WillForward(const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return false;
  ++underWay_;
  return true;
}

void ForwardRegistry::Forwarded(const std::string& serial, std::optional<std::uint16_t> port) {
  std::lock_guard<std::mutex> lock(mutex_);
  --underWay_;
  if (port) {
    forwards_[*port] = serial;
    if (onChange_) onChange_(forwards_);
  }
  settled_.notify_all();
}

void ForwardRegistry::Removed(std::uint16_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (forwards_.erase(port) != 0 && onChange_) onChange_(forwards_);
}

std::map<std::uint16_t, std::string> ForwardRegistry::CloseAndTake(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Set before the wait, so that no new forward raises the count while it drains.
  closing_ = true;
  settled_.wait_for(lock, limit, [this] { return underWay_ == 0; });
  return std::exchange(forwards_, {});
}

}  // namespace velkor::fleet
