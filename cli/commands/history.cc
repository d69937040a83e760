// SPDX-License-Identifier: Apache-2.0
// velkorctl history: the audit history, all of it or one recorder's (-s,
// repeatable), as a table, JSON lines or CSV. It reaches no recorder.
#include <CLI/CLI.hpp>
#include <algorithm>

#include "cause_texts.h"
#include "commands/commands.h"
#include "invocation.h"
#include "report_format.h"

namespace velkorctl::history {

const char kUsage[] = "velkorctl history [-s SERIAL]... [--json | --csv] [--audit FILE]";

void AddOptions(CLI::App& command, Options& options) { command.add_flag("--csv", options.csv, "As CSV"); }

ExitCode Check(Invocation& run) {
  if (run.options.csv && run.options.json) return Refuse(run, "choose --json or --csv, not both");
  return ExitCode::kOk;
}

ExitCode Run(Invocation& run) {
  if (ExitCode opened = OpenAudit(run); opened != ExitCode::kOk) return opened;
  const std::vector<std::string>& serials = run.options.serials;
  std::optional<std::string> one;
  if (serials.size() == 1) one = serials.front();
  velkor::Result<std::vector<velkor::fleet::AuditRow>> rows = run.audit->History(one);
  if (!rows.ok()) {
    run.err() << "velkorctl: " << FailureText(rows.status()) << "\n";
    return ExitCode::kUsage;
  }
  std::vector<velkor::fleet::AuditRow> shown;
  for (const velkor::fleet::AuditRow& row : rows.value()) {
    if (serials.empty() || std::find(serials.begin(), serials.end(), row.serial) != serials.end()) {
      shown.push_back(row);
    }
  }
  const Options& o = run.options;
  run.out() << (o.json ? HistoryJsonLines(shown) : o.csv ? HistoryCsv(shown) : HistoryTable(shown));
  return ExitCode::kOk;
}

}  // namespace velkorctl::history
