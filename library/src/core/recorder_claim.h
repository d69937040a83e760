// SPDX-License-Identifier: Apache-2.0
// One writer per recorder, across processes. Whatever changes a recorder
// (velkorctl's workers, Dorvane's writes) does so only while it holds the
// recorder's claim: the lock of a file named for the recorder's adb serial
// in the user's runtime folder. The OS drops the lock when its process
// ends, however it ends, so no claim outlives its holder. The holder notes
// its program and pid in the file so that a waiter can say who it waits
// for.
#ifndef VELKOR_CORE_RECORDER_CLAIM_H_
#define VELKOR_CORE_RECORDER_CLAIM_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"
#include "platform/env.h"

namespace velkor {

// Held while it lives.
using RecorderClaim = std::unique_ptr<platform::FileLock>;

// How often a waiter looks again.
constexpr std::chrono::milliseconds kClaimPoll{100};

struct ClaimRequest {
  std::string serial;   // the recorder's adb serial
  std::string program;  // who claims: "velkorctl", "Dorvane"
  std::chrono::milliseconds wait{0};
  // Called once, when the claim is held elsewhere and the wait begins, with
  // who holds it ("velkorctl, pid 4242"; empty when it cannot be read).
  std::function<void(const std::string& holder)> onWaiting;
  // Looked at before each look again: true ends the wait as kCancelled.
  std::function<bool()> stopped;
};

// The claim's file for a serial: every byte a file name may not hold is
// written as %XX, so "192.168.1.5:5555" and "usb:1-2" name files too.
std::string ClaimFileName(const std::string& serial);

// Takes the recorder's claim, waiting at most request.wait while another
// process holds it. kRecorderBusy, naming the holder, when the wait ends
// first; kCancelled when request.stopped says so; kSystem when the runtime
// folder or the file cannot be used.
Result<RecorderClaim> ClaimRecorder(platform::Env& env, const ClaimRequest& request);

}  // namespace velkor

#endif  // VELKOR_CORE_RECORDER_CLAIM_H_
