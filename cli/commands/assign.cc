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
  command.add_option("--roster", options.roster, "CSV: serial,user_no,user_name,unit_no,unit_name")->required();
}

ExitCode Check(Invocation& run) {
  const std::string& file = run.options.roster;
  std::optional<std::string> bytes = run.context.readFile(file);
  if (!bytes) return Refuse(run, "cannot read the roster " + file);
  run.roster = velkor::fleet::ParseRoster(*bytes);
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
  // -s narrows the run to those recorders; without it every attached one is
  // read, so that each roster row finds its recorder by either serial.
  velkor::fleet::Selection selection;
  if (!run.options.serials.empty()) {
    velkor::Result<velkor::fleet::Selection> chosen =
        velkor::fleet::ChooseRecorders(*attached, {run.options.serials, false, std::nullopt});
    if (!chosen.ok()) return Refuse(run, chosen.status().message());
    selection = chosen.value();
  } else {
    for (const velkor::ListedDevice& device : *attached) selection.chosen.push_back(device.serial);
  }
  std::vector<velkor::fleet::RecorderReport> reports;
  {
    ProgressLine line(run.err(), run.context.progressOnTerminal);
    reports = velkor::fleet::AssignRoster(run.Source(), selection, run.roster, run.password, *run.audit,
                                          WorkOptionsFor(run, line));
  }
  return ShowReports(run, reports);
}

}  // namespace velkorctl::assign
