// SPDX-License-Identifier: Apache-2.0
// velkorctl sync-time: sets each chosen recorder's clock from this
// computer's, claimed and audited; each row shows the clock set, in the
// zone the recorder keeps (UTC+8) whatever this computer's is.
#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::sync_time {

const char kUsage[] = "velkorctl sync-time [-s SERIAL]... [--all] [--json] [--jobs N]";

ExitCode Run(Invocation& run) {
  return RunChangeOnChosen(run, "sync-time", [&run](velkor::Recorder& recorder, velkor::fleet::ChangeGate& gate) {
    return velkor::fleet::SetClock(recorder, run.password, gate);
  });
}

}  // namespace velkorctl::sync_time
