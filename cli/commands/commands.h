// SPDX-License-Identifier: Apache-2.0
// The parts of each command that the command table points at, one
// namespace per command, each defined in the command's own file.
#ifndef VELKORCTL_COMMANDS_COMMANDS_H_
#define VELKORCTL_COMMANDS_COMMANDS_H_

#include "exit_code.h"
#include "options.h"

namespace velkorctl {

struct Invocation;

namespace devices {
extern const char kUsage[];
ExitCode Run(Invocation& run);
}  // namespace devices

namespace info {
extern const char kUsage[];
ExitCode Run(Invocation& run);
}  // namespace info

namespace assign {
extern const char kUsage[];
void AddOptions(CLI::App& command, Options& options);
ExitCode Check(Invocation& run);
ExitCode Run(Invocation& run);
}  // namespace assign

namespace sync_time {
extern const char kUsage[];
ExitCode Run(Invocation& run);
}  // namespace sync_time

namespace udisk {
extern const char kUsage[];
ExitCode Run(Invocation& run);
}  // namespace udisk

namespace send {
extern const char kUsage[];
void AddOptions(CLI::App& command, Options& options);
ExitCode Check(Invocation& run);
ExitCode Run(Invocation& run);
}  // namespace send

namespace history {
extern const char kUsage[];
void AddOptions(CLI::App& command, Options& options);
ExitCode Check(Invocation& run);
ExitCode Run(Invocation& run);
}  // namespace history

}  // namespace velkorctl

#endif  // VELKORCTL_COMMANDS_COMMANDS_H_
