// SPDX-License-Identifier: Apache-2.0
#include "core/adb_run.h"

#include "base/adb_words.h"

namespace velkor {

Result<std::string> JudgeAdbRun(const Result<platform::LaunchOutcome>& run, const std::string& what,
                                std::chrono::milliseconds limit) {
  using Kind = platform::LaunchOutcome::Kind;
  if (!run.ok()) return Status::Failure(Cause::kAdbMissing, what + " could not be started: " + run.status().message());
  const platform::LaunchOutcome& outcome = run.value();
  const std::string ended = what + " " + outcome.Describe(limit);
  switch (outcome.kind) {
    case Kind::kSignalled:
      return Status::Failure(Cause::kAdbCrashed, ended);
    case Kind::kTimedOut:
      return Status::Failure(Cause::kTimedOut, ended);
    case Kind::kExited:
      break;
  }
  if (outcome.exitCode == 0) return outcome.output;
  // adb writes its reasons on standard error; what it printed on standard
  // output counts where that says nothing (a launch that keeps only one).
  std::string said = TrimAdbWords(outcome.errors.empty() ? outcome.output : outcome.errors);
  return Status::Failure(CauseOfAdbWords(said, Cause::kAdbFailed), ended + (said.empty() ? "" : ": " + said));
}

}  // namespace velkor
