// SPDX-License-Identifier: Apache-2.0
// One run of a command: what the command line gave, what the run gathered
// before the command's own work (the password, the audit, the roster), and
// the steps the commands share: refusing bad usage, listing and choosing
// recorders, working on each, and showing the reports.
#ifndef VELKORCTL_INVOCATION_H_
#define VELKORCTL_INVOCATION_H_

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app.h"
#include "command_table.h"
#include "fleet/audit_log.h"
#include "fleet/recorder_claims.h"
#include "fleet/report.h"
#include "fleet/roster.h"
#include "fleet/run_on_each.h"
#include "options.h"
#include "progress_line.h"

namespace velkorctl {

struct Invocation {
  Invocation(const AppContext& context, const Options& options, const Command& command)
      : context(context), options(options), command(command) {}
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  std::ostream& out() const { return *context.out; }
  std::ostream& err() const { return *context.err; }

  // The source that reaches the recorders, made at the first call, with the
  // interrupt watch that removes its forwards.
  velkor::fleet::RecorderSource& Source();

  const AppContext& context;
  const Options& options;
  const Command& command;
  std::string password;                            // when the command needs it
  std::unique_ptr<velkor::fleet::AuditLog> audit;  // when the command changes a recorder
  velkor::fleet::Roster roster;                    // assign's, judged by its check
  velkor::AdbPlace adb;
  // Set by the first Ctrl-C or SIGTERM: the run ends what is under way.
  velkor::fleet::StopRequest stop;

 private:
  std::unique_ptr<velkor::fleet::RecorderSource> source_;
  std::shared_ptr<void> watch_;  // ends before the source it watches
};

// "velkorctl: WHY" and the usage line on standard error: kUsage.
ExitCode Refuse(const AppContext& context, const std::string& why, const char* usage);
ExitCode Refuse(const Invocation& run, const std::string& why);

// Opens the audit database (--audit, else the user's default) into
// run.audit; kUsage with the reason when it cannot be opened.
ExitCode OpenAudit(Invocation& run);
// The same for reading only: nothing is made or written. run.audit stays
// empty when there is no database yet (nothing was audited).
ExitCode OpenAuditForReading(Invocation& run);

// What adb lists; nullopt, with the reason on standard error, when adb
// gives no list.
std::optional<std::vector<velkor::ListedDevice>> ListAttached(Invocation& run);

// Runs work on the recorders -s, --all or ANDROID_SERIAL choose, shows the
// reports and says how the run went.
ExitCode RunOnChosen(Invocation& run, const std::string& operation, const velkor::fleet::Work& work);

// A change of each chosen recorder, handed the gate it passes.
using Change = std::function<velkor::fleet::RecorderReport(velkor::Recorder&, velkor::fleet::ChangeGate&)>;
ExitCode RunChangeOnChosen(Invocation& run, const std::string& operation, const Change& change);

// The claims of a run that changes recorders: each waits --wait seconds for
// another program, and says so on the terminal through line.
std::unique_ptr<velkor::fleet::RecorderClaims> ClaimsFor(Invocation& run, ProgressLine& line);

// The run's bounds and its progress line (shown through line).
velkor::fleet::WorkOptions WorkOptionsFor(const Invocation& run, ProgressLine& line);

// Shows the reports (a table, or JSON lines with --json) and gives kOk
// when every recorder succeeded, kSomeFailed otherwise.
ExitCode ShowReports(const Invocation& run, const std::vector<velkor::fleet::RecorderReport>& reports);

}  // namespace velkorctl

#endif  // VELKORCTL_INVOCATION_H_
