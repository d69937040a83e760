// SPDX-License-Identifier: Apache-2.0
#include "platform/env.h"

#include <utility>

namespace velkor::platform {

// Makes, describes and compares the outcomes of awaited programs. Each factory sets the kind and
// only the fields that belong to it, leaving the others at their defaults, so two outcomes made
// alike compare equal.
LaunchOutcome LaunchOutcome::Exited(int code, std::string output, std::string errors) {
  LaunchOutcome outcome;
  outcome.kind = Kind::kExited;
  outcome.exitCode = code;
  outcome.output = std::move(output);
  outcome.errors = std::move(errors);
  return outcome;
}

LaunchOutcome LaunchOutcome::Signalled(std::string signal) {
  LaunchOutcome outcome;
  outcome.kind = Kind::kSignalled;
  outcome.signal = std::move(signal);
  return outcome;
}

LaunchOutcome LaunchOutcome::TimedOut() {
  LaunchOutcome outcome;
  outcome.kind = Kind::kTimedOut;
  return outcome;
}

std::string LaunchOutcome::Describe(std::chrono::milliseconds limit) const {
  switch (kind) {
    case Kind::kExited:
      return "ended with status " + std::to_string(exitCode);
    case Kind::kSignalled:
      return "was killed by " + signal;
    case Kind::kTimedOut:
      // Leaves the switch for the shared ending below, the only one that uses limit: 10000 ms
      // reads "did not end within 10 s", 1500 ms reads "did not end within 1500 ms".
      break;
  }
  // Whole seconds where the limit is one, as the limits are written.
  std::string within =
      limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s" : std::to_string(limit.count()) + " ms";
  return "did not end within " + within;
}

// Captured output and errors count too, so two runs with the same exit code but different output
// are unequal.
bool LaunchOutcome::operator==(const LaunchOutcome& other) const {
  return kind == other.kind && exitCode == other.exitCode && signal == other.signal && output == other.output &&
         errors == other.errors;
}

}  // namespace velkor::platform
