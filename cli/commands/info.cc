// SPDX-License-Identifier: Apache-2.0
// velkorctl info: the ID code, record, resolution and battery of each
// chosen recorder. It changes nothing, so it writes no audit row.
#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::info {

const char kUsage[] = "velkorctl info [-s SERIAL]... [--all] [--json] [--jobs N]";

ExitCode Run(Invocation& run) {
  return RunOnChosen(run, "info",
                     [&run](velkor::Recorder& recorder) { return velkor::fleet::ReadInfo(recorder, run.password); });
}

}  // namespace velkorctl::info
