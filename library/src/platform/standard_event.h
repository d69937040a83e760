// SPDX-License-Identifier: Apache-2.0
// The Event of the real platforms, written with the standard library alone:
// a flag under a mutex and a condition variable, its waits on the steady
// clock that both PosixEnv and WindowsEnv report.
#ifndef VELKOR_PLATFORM_STANDARD_EVENT_H_
#define VELKOR_PLATFORM_STANDARD_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "platform/env.h"

namespace velkor::platform {

class StandardEvent final : public Event {
 public:
  void Set() override;
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) override;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_STANDARD_EVENT_H_
