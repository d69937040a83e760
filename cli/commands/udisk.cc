// SPDX-License-Identifier: Apache-2.0
// velkorctl udisk: switches each chosen recorder to U-disk mode, claimed
// and audited before and after.
#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::udisk {

const char kUsage[] = "velkorctl udisk [-s SERIAL]... [--all] [--json] [--jobs N]";

ExitCode Run(Invocation& run) {
  return RunChangeOnChosen(run, "udisk", [&run](velkor::Recorder& recorder, velkor::fleet::ChangeGate& gate) {
    return velkor::fleet::SwitchUdisk(recorder, run.password, gate);
  });
}

}  // namespace velkorctl::udisk
