// SPDX-License-Identifier: Apache-2.0
// velkorctl devices: the serial and adb state of each attached recorder,
// without a password and without touching any of them.
#include "commands/commands.h"
#include "invocation.h"

namespace velkorctl::devices {

const char kUsage[] = "velkorctl devices [--json] [--adb PATH]";

ExitCode Run(Invocation& run) {
  std::optional<std::vector<velkor::ListedDevice>> attached = ListAttached(run);
  if (!attached) return ExitCode::kSomeFailed;
  if (attached->empty() && !run.options.json) {
    run.out() << "no recorder attached\n";
    return ExitCode::kOk;
  }
  std::vector<velkor::fleet::RecorderReport> reports;
  for (const velkor::ListedDevice& device : *attached) {
    velkor::fleet::RecorderReport report;
    report.serial = device.serial;
    report.operation = "devices";
    report.Set("state", device.state.empty() ? "unknown" : device.state);
    reports.push_back(std::move(report));
  }
  return ShowReports(run, reports);
}

}  // namespace velkorctl::devices
