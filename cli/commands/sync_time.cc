// SPDX-License-Identifier: Apache-2.0
// velkorctl sync-time: sets each chosen recorder's clock from this
// computer's, audited before and after.
#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::sync_time {

const char kUsage[] = "velkorctl sync-time [-s SERIAL]... [--all] [--json] [--jobs N]";

ExitCode Run(Invocation& run) {
  return RunOnChosen(run, "sync-time", [&run](velkor::Recorder& recorder) {
    return velkor::fleet::SetClock(recorder, run.password, *run.audit);
  });
}

}  // namespace velkorctl::sync_time
