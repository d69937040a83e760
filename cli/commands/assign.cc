// SPDX-License-Identifier: Apache-2.0
// velkorctl assign: each recorder's record written from a roster and
// verified. The whole roster is judged before anything is touched; a
// problem anywhere in it is bad input and no recorder is written.
#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "fleet/assign.h"
#include "invocation.h"

namespace velkorctl::assign {

const char kUsage[] = "velkorctl assign --roster FILE [-s SERIAL]... [--json] [--jobs N]";

void AddOptions(CLI::App& command, Options& options) {
  command
      .add_option("--roster", options.roster,
                  "CSV whose header names its columns, in any order: serial (or adb_serial, record_serial), "
                  "user_no, user_name, unit_no, unit_name")
      ->required();
}

ExitCode Check(Invocation& run) {
  const std::string& file = run.options.roster;
  velkor::Result<std::string> bytes = run.context.readFile(file);
  if (!bytes.ok()) return Refuse(run, bytes.status().Within("cannot read the roster " + file).message());
  run.roster = velkor::fleet::ParseRoster(bytes.value());
  if (run.roster.problems.empty()) return ExitCode::kOk;
  for (const velkor::fleet::RosterProblem& problem : run.roster.problems) {
    run.err() << velkor::fleet::DescribeProblem(file, problem) << "\n";
  }
  return Refuse(
      run, "the roster has " + std::to_string(run.roster.problems.size()) + " problem(s); no recorder was touched");
}

ExitCode Run(Invocation& run) {
  std::optional<std::vector<velkor::ListedDevice>> attached = ListAttached(run);
  if (!attached) return ExitCode::kSomeFailed;
  // -s narrows the run to those recorders; without it, the recorders a row
  // may name (fleet/assign.h RecordersToRead).
  velkor::fleet::Selection selection = velkor::fleet::RecordersToRead(*attached, run.options.serials, run.roster);
  std::vector<velkor::fleet::RecorderReport> reports;
  {
    ProgressLine line(run.err(), run.context.progressOnTerminal);
    std::unique_ptr<velkor::fleet::RecorderClaims> claims = ClaimsFor(run, line);
    velkor::fleet::ChangeGate gate{*claims, *run.audit, &run.stop};
    reports =
        velkor::fleet::AssignRoster(run.Source(), selection, run.roster, run.password, gate, WorkOptionsFor(run, line));
  }
  return ShowReports(run, reports);
}

}  // namespace velkorctl::assign
