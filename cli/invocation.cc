// SPDX-License-Identifier: Apache-2.0
#include "invocation.h"

#include "adb_choice.h"
#include "cause_texts.h"
#include "fleet/audit_place.h"
#include "fleet/selection.h"
#include "report_format.h"

namespace velkorctl {

using velkor::Cause;
using velkor::fleet::RecorderReport;

velkor::fleet::RecorderSource& Invocation::Source() {
  if (!source_) {
    source_ = context.makeSource(adb);
    if (context.watchInterrupts) watch_ = context.watchInterrupts(*source_);
  }
  return *source_;
}

ExitCode Refuse(const AppContext& context, const std::string& why, const char* usage) {
  *context.err << "velkorctl: " << why << "\nusage: " << usage << "\n";
  return ExitCode::kUsage;
}

ExitCode Refuse(const Invocation& run, const std::string& why) { return Refuse(run.context, why, run.command.usage); }

ExitCode OpenAudit(Invocation& run) {
  std::optional<std::string> path = run.options.auditFile;
  if (!path) path = velkor::fleet::DefaultAuditPath(run.context.getenv, run.context.windows);
  if (!path) {
    run.err() << "velkorctl: no place for the audit database: set "
              << (run.context.windows ? "LOCALAPPDATA" : "XDG_DATA_HOME or HOME") << ", or give --audit FILE\n";
    return ExitCode::kUsage;
  }
  velkor::Result<velkor::fleet::AuditLog> audit = velkor::fleet::AuditLog::Open(*path, run.context.hostUser);
  if (!audit.ok()) {
    run.err() << "velkorctl: " << FailureText(audit.status()) << "\n";
    return ExitCode::kUsage;
  }
  run.audit = std::make_unique<velkor::fleet::AuditLog>(std::move(audit).value());
  return ExitCode::kOk;
}

std::optional<std::vector<velkor::ListedDevice>> ListAttached(Invocation& run) {
  velkor::Result<std::vector<velkor::ListedDevice>> attached = run.Source().ListAttached();
  if (attached.ok()) return attached.value();
  run.err() << "velkorctl: " << FailureText(attached.status());
  // adb's words may not say where it was looked for; the place tried is
  // what the user can change.
  if (attached.status().cause() == Cause::kAdbMissing) {
    run.err() << " (tried " << AdbShown(run.adb, run.context.windows) << "; give its place with --adb PATH)";
  }
  run.err() << "\n";
  return std::nullopt;
}

velkor::fleet::WorkOptions WorkOptionsFor(const Invocation& run, ProgressLine& line) {
  velkor::fleet::WorkOptions options;
  options.jobs = run.options.jobs;
  options.progress = [&line](const velkor::fleet::ProgressCounts& counts) { line.Show(counts); };
  return options;
}

ExitCode ShowReports(const Invocation& run, const std::vector<RecorderReport>& reports) {
  if (run.options.json) {
    for (const RecorderReport& report : reports) run.out() << ReportJson(report) << "\n";
  } else {
    run.out() << ReportTable(reports);
  }
  run.out().flush();
  return velkor::fleet::AllSucceeded(reports) ? ExitCode::kOk : ExitCode::kSomeFailed;
}

ExitCode RunOnChosen(Invocation& run, const std::string& operation, const velkor::fleet::Work& work) {
  std::optional<std::vector<velkor::ListedDevice>> attached = ListAttached(run);
  if (!attached) return ExitCode::kSomeFailed;
  velkor::fleet::SelectionRequest request{run.options.serials, run.options.all, run.context.getenv("ANDROID_SERIAL")};
  velkor::Result<velkor::fleet::Selection> selection = velkor::fleet::ChooseRecorders(*attached, request);
  if (!selection.ok()) {
    const velkor::Status& why = selection.status();
    if (why.cause() == Cause::kNoDevice) {
      run.err() << "velkorctl: " << why.message() << "\n";
      return ExitCode::kSomeFailed;
    }
    return Refuse(run, why.message() + ": choose with -s SERIAL or --all");
  }
  std::vector<RecorderReport> reports;
  {
    ProgressLine line(run.err(), run.context.progressOnTerminal);
    reports = velkor::fleet::RunOnEach(run.Source(), selection.value(), operation, work, WorkOptionsFor(run, line));
  }
  return ShowReports(run, reports);
}

}  // namespace velkorctl
