// SPDX-License-Identifier: Apache-2.0
// velkorctl's exit statuses, one list for every path: 0 every recorder
// succeeded, 1 some failed, 2 bad usage or bad input (nothing was
// touched), 128+N when signal N ended the run.
#ifndef VELKORCTL_EXIT_CODE_H_
#define VELKORCTL_EXIT_CODE_H_

namespace velkorctl {

enum class ExitCode {
  kOk = 0,
  // A recorder failed or was not attached, or adb gave no list: the run
  // itself went as asked.
  kSomeFailed = 1,
  // The command line, a file it names (roster, password file, audit
  // database) or the environment cannot be used; no recorder was touched.
  kUsage = 2,
};

// The status of a run a signal ended, as a shell reports it.
constexpr int ExitStatusOnSignal(int signal) { return 128 + signal; }

constexpr int ExitStatus(ExitCode code) { return static_cast<int>(code); }

// A run the first signal stopped ends as the signal would have ended it,
// once it has said what it did.
constexpr ExitCode StoppedBySignal(int signal) { return static_cast<ExitCode>(ExitStatusOnSignal(signal)); }

}  // namespace velkorctl

#endif  // VELKORCTL_EXIT_CODE_H_
