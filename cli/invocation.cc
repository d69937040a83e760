// SPDX-License-Identifier: Apache-2.0
#include "invocation.h"

#include "adb_choice.h"
#include "cause_texts.h"
#include "fleet/audit_place.h"
#include "fleet/selection.h"
#include "fleet/settle.h"
#include "report_format.h"

namespace velkorctl {

using velkor::Cause;
using velkor::fleet::RecorderReport;

// The source is built from adb as it stands at the first call, so adb must be filled in before
// then, and a later change to it has no effect. The watch is handed references to the source and
// to stop, both held by this Invocation. A context without watchInterrupts gets a source and no
// watch.
velkor::fleet::RecorderSource& Invocation::Source() {
  if (!source_) {
    source_ = context.makeSource(adb);
    if (context.watchInterrupts) watch_ = context.watchInterrupts(*source_, stop);
  }
  return *source_;
}

ExitCode Refuse(const AppContext& context, const std::string& why, const char* usage) {
  *context.err << "velkorctl: " << why << "\nusage: " << usage << "\n";
  return ExitCode::kUsage;
}

ExitCode Refuse(const Invocation& run, const std::string& why) { return Refuse(run.context, why, run.command.usage); }

// The audit database's place (--audit, else the user's default); nullopt,
// with the reason on standard error, when there is none.
static std::optional<std::string> AuditPath(const Invocation& run) {
  // A path given with --audit is taken as it is. The default is looked up only without one,
  // through the context's getenv and windows flag rather than the host directly.
  std::optional<std::string> path = run.options.auditFile;
  if (!path) path = velkor::fleet::DefaultAuditPath(run.context.getenv, run.context.windows);
  if (!path) {
    run.err() << "velkorctl: no place for the audit database: set "
              << (run.context.windows ? "LOCALAPPDATA" : "XDG_DATA_HOME or HOME") << ", or give --audit FILE\n";
  }
  return path;
}

ExitCode OpenAudit(Invocation& run) {
  std::optional<std::string> path = AuditPath(run);
  if (!path) return ExitCode::kUsage;
  velkor::Result<velkor::fleet::AuditLog> audit = velkor::fleet::AuditLog::Open(*path, run.context.hostUser);
  if (!audit.ok()) {
    run.err() << "velkorctl: " << FailureText(audit.status()) << "\n";
    return ExitCode::kUsage;
  }
  run.audit = std::make_unique<velkor::fleet::AuditLog>(std::move(audit).value());
  return ExitCode::kOk;
}

ExitCode OpenAuditForReading(Invocation& run) {
  std::optional<std::string> path = AuditPath(run);
  if (!path) return ExitCode::kUsage;
  // Two layers come back: the Result fails when the database cannot be read, while an empty
  // optional inside a good Result means there is none. The second case still gives kOk, so callers
  // must test run.audit before using it.
  velkor::Result<std::optional<velkor::fleet::AuditLog>> audit = velkor::fleet::AuditLog::OpenForReading(*path);
  if (!audit.ok()) {
    run.err() << "velkorctl: " << FailureText(audit.status()) << "\n";
    return ExitCode::kUsage;
  }
  if (audit.value()) run.audit = std::make_unique<velkor::fleet::AuditLog>(std::move(*audit.value()));
  return ExitCode::kOk;
}

std::optional<std::vector<velkor::ListedDevice>> ListAttached(Invocation& run) {
  // This first call of Source() in a listing also starts the interrupt watch. Leftover forwards
  // are cleared before adb is asked for its list, and nothing is printed when the count is zero.
  if (int removed = run.Source().RemoveForwardsOfDeadRuns(); removed > 0) {
    run.err() << "velkorctl: removed " << removed << (removed == 1 ? " forward" : " forwards")
              << " left by runs that were killed\n";
  }
  auto waiting = [&run](const std::vector<velkor::ListedDevice>& seen) {
    if (!run.context.progressOnTerminal) return;
    std::string settling;
    for (const velkor::ListedDevice& device : seen) {
      // The first passing device opens the bracket and later ones add a comma: A in state x and B
      // in state y give " (A x, B y)" once the bracket is closed below. With none passing the text
      // stays empty and the message has no brackets.
      if (velkor::IsPassingState(device.state)) settling += (settling.empty() ? " (" : ", ") + device.serial + " " + device.state;
    }
    if (!settling.empty()) settling += ")";
    run.err() << "velkorctl: waiting for adb to list every recorder" << settling << "...\n";
  };
  velkor::Result<std::vector<velkor::ListedDevice>> attached =
      velkor::fleet::ListSettled(run.Source(), run.context.settleClock, waiting);
  if (attached.ok()) return attached.value();
  // The line is left open here so that the hint about the place tried can join it; the newline
  // comes after.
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
  // The options keep a pointer to run.stop and, in the callback below, a reference to line, so
  // both must outlive the work started with them.
  options.stop = &run.stop;
  options.progress = [&line](const velkor::fleet::ProgressCounts& counts) { line.Show(counts); };
  return options;
}

ExitCode ShowReports(const Invocation& run, const std::vector<RecorderReport>& reports) {
  if (run.options.json) {
    // One object per line, so a reader can take the reports one at a time; the table is built from
    // all of them together.
    for (const RecorderReport& report : reports) run.out() << ReportJson(report) << "\n";
  } else {
    run.out() << ReportTable(reports);
  }
  run.out().flush();
  return velkor::fleet::AllSucceeded(reports) ? ExitCode::kOk : ExitCode::kSomeFailed;
}

std::unique_ptr<velkor::fleet::RecorderClaims> ClaimsFor(Invocation& run, ProgressLine& line) {
  const int wait = run.options.waitSeconds;
  velkor::fleet::ClaimOptions options;
  options.program = "velkorctl";
  options.wait = std::chrono::seconds(wait);
  // The callback is kept in the claims after this function returns, so wait is captured by value.
  // Line is captured by reference and must outlive the claims. An empty holder drops the bracket:
  // serial A with a wait of 30 gives "A is being configured by another run: waiting up to 30 s".
  options.onWaiting = [&line, wait](const std::string& serial, const std::string& holder) {
    line.Say("velkorctl: " + serial + " is being configured by another run" +
             (holder.empty() ? "" : " (" + holder + ")") + ": waiting up to " + std::to_string(wait) + " s");
  };
  options.stop = &run.stop;
  return run.Source().NewClaims(std::move(options));
}

namespace {

// The recorders -s, --all or ANDROID_SERIAL choose; nullopt, with the exit
// status in exit, when there is none to work on.
std::optional<velkor::fleet::Selection> ChosenRecorders(Invocation& run, ExitCode& exit) {
  std::optional<std::vector<velkor::ListedDevice>> attached = ListAttached(run);
  // Set ahead of the checks: a missing list and kNoDevice both leave with kSomeFailed, and only a
  // choice that cannot be followed turns it into kUsage below. It holds kSomeFailed on success
  // too, so callers read it only when they get nullopt.
  exit = ExitCode::kSomeFailed;
  if (!attached) return std::nullopt;
  velkor::fleet::SelectionRequest request{run.options.serials, run.options.all, run.context.getenv("ANDROID_SERIAL")};
  velkor::Result<velkor::fleet::Selection> selection = velkor::fleet::ChooseRecorders(*attached, request);
  if (selection.ok()) return selection.value();
  const velkor::Status& why = selection.status();
  // With no device to work on, another choice of options would not help, so the usage line is left
  // out.
  if (why.cause() == Cause::kNoDevice) {
    run.err() << "velkorctl: " << why.message() << "\n";
  } else {
    exit = Refuse(run, why.message() + ": choose with -s SERIAL or --all");
  }
  return std::nullopt;
}

}  // namespace

ExitCode RunOnChosen(Invocation& run, const std::string& operation, const velkor::fleet::Work& work) {
  ExitCode exit = ExitCode::kOk;
  std::optional<velkor::fleet::Selection> chosen = ChosenRecorders(run, exit);
  if (!chosen) return exit;
  std::vector<RecorderReport> reports;
  {
    // The block destroys the progress line before the reports are shown, so no progress can be
    // drawn among them.
    ProgressLine line(run.err(), run.context.progressOnTerminal);
    reports = velkor::fleet::RunOnEach(run.Source(), *chosen, operation, work, WorkOptionsFor(run, line));
  }
  return ShowReports(run, reports);
}

ExitCode RunChangeOnChosen(Invocation& run, const std::string& operation, const Change& change) {
  ExitCode exit = ExitCode::kOk;
  std::optional<velkor::fleet::Selection> chosen = ChosenRecorders(run, exit);
  if (!chosen) return exit;
  std::vector<RecorderReport> reports;
  {
    // The order of these locals matters: the claims report their waits through line, and the gate
    // refers to the claims. They are destroyed in reverse, so the claims are gone before line, and
    // both before the reports are shown.
    ProgressLine line(run.err(), run.context.progressOnTerminal);
    std::unique_ptr<velkor::fleet::RecorderClaims> claims = ClaimsFor(run, line);
    velkor::fleet::ChangeGate gate{*claims, *run.audit, &run.stop};
    // RunOnEach wants work that takes only a recorder, so this wrapper adds the gate. The same
    // gate, with its claims, audit and stop request, serves every chosen recorder.
    auto each = [&change, &gate](velkor::Recorder& recorder) { return change(recorder, gate); };
    reports = velkor::fleet::RunOnEach(run.Source(), *chosen, operation, each, WorkOptionsFor(run, line));
  }
  return ShowReports(run, reports);
}

}  // namespace velkorctl
