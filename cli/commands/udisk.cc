// SPDX-License-Identifier: Apache-2.0
// velkorctl udisk: switches each chosen recorder to U-disk mode, audited
// before and after.
#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::udisk {

const char kUsage[] = "velkorctl udisk [-s SERIAL]... [--all] [--json] [--jobs N]";

ExitCode Run(Invocation& run) {
  return RunOnChosen(run, "udisk", [&run](velkor::Recorder& recorder) {
    return velkor::fleet::SwitchUdisk(recorder, run.password, *run.audit);
  });
}

}  // namespace velkorctl::udisk
