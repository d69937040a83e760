// SPDX-License-Identifier: Apache-2.0
// A run asked to stop (the first Ctrl-C or SIGTERM): no recorder is started
// after it and no change begins, while what is under way ends and is
// audited, so the run can still say truly what it did. Any thread may call
// any member; Request is safe from a thread that handles signals.
#ifndef VELKOR_FLEET_STOP_REQUEST_H_
#define VELKOR_FLEET_STOP_REQUEST_H_

#include <atomic>

#include "base/status.h"

namespace velkor::fleet {

class StopRequest {
 public:
  // The first request's signal number is kept (0 when no signal asked).
  void Request(int signal) {
    int none = -1;
    signal_.compare_exchange_strong(none, signal);
  }
  bool requested() const { return signal_.load() != -1; }
  int signal() const { return signal_.load() < 0 ? 0 : signal_.load(); }

 private:
  std::atomic<int> signal_{-1};
};

// True, with the failure to report, when stop was requested.
inline bool Stopped(const StopRequest* stop, Status* why) {
  if (stop == nullptr || !stop->requested()) return false;
  *why = Status::Failure(Cause::kCancelled, "not started: the run was stopped");
  return true;
}

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_STOP_REQUEST_H_
