// SPDX-License-Identifier: Apache-2.0
// velkorctl history: who had which recorder when. The audit history, all of
// it or the changes of some recorders (-s, by adb serial or the record's
// serial) within a time (--since, --until, in local time), as a table, JSON
// lines or CSV. It reaches no recorder and opens the audit for reading only,
// so a folder the user cannot write, or no audit yet, is no failure.
#include <CLI/CLI.hpp>

#include "cause_texts.h"
#include "commands/commands.h"
#include "invocation.h"
#include "local_time.h"
#include "report_format.h"

namespace velkorctl::history {

const char kUsage[] = "velkorctl history [-s SERIAL]... [--since TIME] [--until TIME] [--json | --csv] [--audit FILE]";

namespace {

// The period --since or --until names; a refusal naming the forms when it
// names none.
std::optional<LocalPeriod> PeriodOf(const std::optional<std::string>& text, const ZoneOffset& zone) {
  if (!text) return std::nullopt;
  return ParseLocalPeriod(*text, zone);
}

ExitCode CheckTime(const Invocation& run, const char* option, const std::optional<std::string>& text) {
  if (!text || ParseLocalPeriod(*text, FixedZoneOffset(0))) return ExitCode::kOk;
  return Refuse(run, std::string(option) + " \"" + *text + "\" is not a time: give " + kLocalTimeForms);
}

}  // namespace

void AddOptions(CLI::App& command, Options& options) {
  command.add_flag("--csv", options.csv, "As CSV");
  command.add_option("--since", options.since,
                     "Changes from this local time on: YYYY-MM-DD, \"YYYY-MM-DD HH:MM\" or YYYY-MM-DDTHH:MM:SS");
  command.add_option("--until", options.until, "Changes up to the end of this local day, minute or second");
}

ExitCode Check(Invocation& run) {
  if (run.options.csv && run.options.json) return Refuse(run, "choose --json or --csv, not both");
  if (ExitCode since = CheckTime(run, "--since", run.options.since); since != ExitCode::kOk) return since;
  return CheckTime(run, "--until", run.options.until);
}

ExitCode Run(Invocation& run) {
  if (ExitCode opened = OpenAuditForReading(run); opened != ExitCode::kOk) return opened;
  const Options& o = run.options;
  ZoneOffset zone = SystemZoneOffset();
  std::vector<velkor::fleet::AuditRow> rows;
  if (run.audit != nullptr) {
    velkor::fleet::AuditQuery query;
    query.serials = o.serials;
    if (std::optional<LocalPeriod> since = PeriodOf(o.since, zone)) query.sinceUtcMs = since->startUtcMs;
    if (std::optional<LocalPeriod> until = PeriodOf(o.until, zone)) query.untilUtcMs = until->endUtcMs;
    velkor::Result<std::vector<velkor::fleet::AuditRow>> found = run.audit->History(query);
    if (!found.ok()) {
      run.err() << "velkorctl: " << FailureText(found.status()) << "\n";
      return ExitCode::kUsage;
    }
    rows = std::move(found).value();
  }
  run.out() << (o.json ? HistoryJsonLines(rows) : o.csv ? HistoryCsv(rows) : HistoryTable(rows, zone));
  return ExitCode::kOk;
}

}  // namespace velkorctl::history
