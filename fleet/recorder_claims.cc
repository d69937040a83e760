// SPDX-License-Identifier: Apache-2.0
#include "fleet/recorder_claims.h"

namespace velkor::fleet {
namespace {

// Hands out claims by passing each call to ClaimRecorder with the options fixed at construction.
// Claim uses the configured wait and connects the waiting and stop hooks that are set; TryClaim
// asks with a wait of zero and no hooks.
class EnvClaims final : public RecorderClaims {
 public:
  EnvClaims(platform::Env& env, ClaimOptions options) : env_(env), options_(std::move(options)) {}

  Result<RecorderClaim> Claim(const std::string& serial) override {
    ClaimRequest request{serial, options_.program, options_.wait, nullptr, nullptr};
    // Holds serial by reference, so this callback may be used only while Claim runs.
    if (options_.onWaiting) request.onWaiting = [&](const std::string& holder) { options_.onWaiting(serial, holder); };
    // Left null without a stop object, so the lambda never follows a null pointer.
    if (options_.stop != nullptr) request.stopped = [stop = options_.stop] { return stop->requested(); };
    return ClaimRecorder(env_, request);
  }

  Result<RecorderClaim> TryClaim(const std::string& serial) override {
    return ClaimRecorder(env_, ClaimRequest{serial, options_.program, std::chrono::milliseconds(0), nullptr, nullptr});
  }

 private:
  platform::Env& env_;
  const ClaimOptions options_;
};

}  // namespace

std::unique_ptr<RecorderClaims> MakeEnvClaims(platform::Env& env, ClaimOptions options) {
  return std::make_unique<EnvClaims>(env, std::move(options));
}

}  // namespace velkor::fleet
