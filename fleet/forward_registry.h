// SPDX-License-Identifier: Apache-2.0
// The forwards a fleet's sessions hold, so that a run cut short by a signal
// removes every one of them: also one adb is making at that moment, whose
// port the session does not know yet.
#ifndef VELKOR_FLEET_FORWARD_REGISTRY_H_
#define VELKOR_FLEET_FORWARD_REGISTRY_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/recorder_session.h"

namespace velkor::fleet {

// Any thread may call any member.
class ForwardRegistry : public ForwardWatcher {
 public:
  bool WillForward(const std::string& serial) override;
  void Forwarded(const std::string& serial, std::optional<std::uint16_t> port) override;
  void Removed(std::uint16_t port) override;

  // Refuses every later forward, waits at most `limit` for the forwards
  // under way to report their port, and hands over what is held, port to
  // serial. Called once, when the run ends early.
  std::map<std::uint16_t, std::string> CloseAndTake(std::chrono::milliseconds limit);

  // Told what is held after every change, under the registry's lock (so in
  // the order of the changes); set before the first forward.
  void OnChange(std::function<void(const std::map<std::uint16_t, std::string>&)> tell) { onChange_ = std::move(tell); }

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  bool closing_ = false;
  int underWay_ = 0;
  std::map<std::uint16_t, std::string> forwards_;
  std::function<void(const std::map<std::uint16_t, std::string>&)> onChange_;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_FORWARD_REGISTRY_H_
