// SPDX-License-Identifier: Apache-2.0
// The claims a run takes before it changes a recorder (core/recorder_claim.h:
// one writer per recorder across processes), and the gate every change of
// the fleet passes: first the recorder's claim, then the audit's started
// row, the change, the end row, and only then the claim's release. So the
// audit's rows of one recorder stand in the order its changes happened,
// whichever program made them.
#ifndef VELKOR_FLEET_RECORDER_CLAIMS_H_
#define VELKOR_FLEET_RECORDER_CLAIMS_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/recorder_claim.h"
#include "fleet/audit_log.h"
#include "fleet/stop_request.h"
#include "platform/env.h"

namespace velkor::fleet {

// Any thread may call Claim; tests hand in a fake.
class RecorderClaims {
 public:
  virtual ~RecorderClaims() = default;
  // The recorder's claim, once no other program holds it; kRecorderBusy when
  // the wait ends first.
  virtual Result<RecorderClaim> Claim(const std::string& serial) = 0;
  // The claim at once, or kRecorderBusy while another program holds it:
  // nothing waits and no one is told. Claims that cannot be tried say busy,
  // and their caller claims later by Claim.
  virtual Result<RecorderClaim> TryClaim(const std::string& serial) {
    return Status::Failure(Cause::kRecorderBusy, serial + ": not claimed without waiting");
  }
};

// Told once per recorder that waits, with who holds it ("velkorctl, pid 42").
using ClaimWaitWatcher = std::function<void(const std::string& serial, const std::string& holder)>;

struct ClaimOptions {
  std::string program;                   // who claims, for the note others read
  std::chrono::milliseconds wait{30000};  // how long another program is waited for
  ClaimWaitWatcher onWaiting;            // may be empty
  const StopRequest* stop = nullptr;     // a stop ends a wait
};

// Claims through the Env's runtime folder.
std::unique_ptr<RecorderClaims> MakeEnvClaims(platform::Env& env, ClaimOptions options);

// stop (may be null): once requested, no change begins.
struct ChangeGate {
  RecorderClaims& claims;
  AuditLog& audit;
  const StopRequest* stop = nullptr;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_RECORDER_CLAIMS_H_
