#include "app.h"

#include <json/reader.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <mutex>

#include "audit_log.h"
#include "host.h"
#include "operations.h"
#include "password.h"
#include "progress_line.h"
#include "report.h"
#include "roster.h"
#include "selection.h"
#include "worker_pool.h"

namespace velkorctl {
namespace {

struct Options {
  std::vector<std::string> serials;
  bool all = false;
  bool json = false;
  bool csv = false;
  std::size_t jobs = 0;
  std::optional<std::string> adb;
  std::optional<std::string> passwordFile;
  std::optional<std::string> auditFile;
  std::string roster;
  std::string message;
};

enum class Command { kDevices, kInfo, kAssign, kSyncTime, kUdisk, kSend, kHistory };

struct Parsed {
  Command command = Command::kDevices;
  Options options;
};

// The runs that touch recorders share this.
struct Run {
  const AppContext& context;
  const Options& options;
  std::string password;
  std::unique_ptr<AuditLog> audit;
  std::unique_ptr<RecorderFleet> fleet;
};

std::ostream& Out(const AppContext& c) { return *c.out; }
std::ostream& Err(const AppContext& c) { return *c.err; }

int Usage(const AppContext& context, const std::string& why) {
  Err(context) << "velkorctl: " << why << "\n";
  return kExitUsage;
}

// Builds the command line. Options of the program may stand before or after
// the subcommand.
void Describe(CLI::App& app, Parsed& parsed, std::map<CLI::App*, Command>& commands) {
  Options& o = parsed.options;
  app.require_subcommand(1, 1);
  app.fallthrough();
  app.add_option("-s,--serial", o.serials, "A recorder by its adb serial (repeatable)");
  app.add_flag("--all", o.all, "Every attached recorder");
  app.add_flag("--json", o.json, "One JSON object per recorder per line");
  app.add_option("--jobs", o.jobs, "Recorders worked on at once (default: all)")->check(CLI::NonNegativeNumber);
  app.add_option("--adb", o.adb, "The adb program (default: adb beside velkorctl, else on PATH)");
  app.add_option("--password-file", o.passwordFile, "Read the password from the file's first line");
  app.add_option("--audit", o.auditFile, "The audit database (default: in the user's data folder)");

  commands[app.add_subcommand("devices", "Serial and adb state of each attached recorder")] = Command::kDevices;
  commands[app.add_subcommand("info", "ID code, record, resolution and battery of each chosen recorder")] =
      Command::kInfo;
  CLI::App* assign = app.add_subcommand("assign", "Write each recorder's record from a roster and verify it");
  assign->add_option("--roster", o.roster, "CSV: serial,user_no,user_name,unit_no,unit_name")->required();
  commands[assign] = Command::kAssign;
  commands[app.add_subcommand("sync-time", "Set each chosen recorder's clock")] = Command::kSyncTime;
  commands[app.add_subcommand("udisk", "Switch each chosen recorder to U-disk mode")] = Command::kUdisk;
  CLI::App* send = app.add_subcommand("send", "Send a JSON request as it is and print the reply");
  send->add_option("json", o.message, "The request, a JSON object")->required();
  commands[send] = Command::kSend;
  CLI::App* history = app.add_subcommand("history", "The audit history (-s SERIAL for one recorder)");
  history->add_flag("--csv", o.csv, "As CSV");
  commands[history] = Command::kHistory;
}

// The first argument that is neither an option nor an option's value: the
// subcommand's name.
std::optional<std::string> FirstWord(const std::vector<std::string>& arguments) {
  static const char* const kTakingValues[] = {"-s", "--serial", "--jobs", "--adb", "--password-file", "--audit"};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.empty() || argument[0] != '-') return argument;
    if (std::find(std::begin(kTakingValues), std::end(kTakingValues), argument) != std::end(kTakingValues)) ++i;
  }
  return std::nullopt;
}

// Parses the arguments; nullopt with the exit status when the run ends here.
std::optional<Parsed> ParseArguments(const std::vector<std::string>& arguments, const AppContext& context,
                                     int& exitStatus) {
  for (const std::string& argument : arguments) {
    if (IsPasswordArgument(argument)) {
      exitStatus = Usage(context,
                         "the password is never taken from the command line: use --password-file FILE, "
                         "the environment variable VELKOR_PASSWORD, or type it when asked");
      return std::nullopt;
    }
  }
  CLI::App app{"velkorctl: configure every attached recorder at once", "velkorctl"};
  Parsed parsed;
  std::map<CLI::App*, Command> commands;
  Describe(app, parsed, commands);
  if (std::optional<std::string> word = FirstWord(arguments)) {
    bool known = std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.first->get_name() == *word; });
    if (!known) {
      Err(context) << "velkorctl: unknown subcommand \"" << *word << "\"\n\n" << app.help();
      exitStatus = kExitUsage;
      return std::nullopt;
    }
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    Out(context) << app.help();
    exitStatus = kExitOk;
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    Err(context) << "velkorctl: " << error.what() << "\n\n" << app.help();
    exitStatus = kExitUsage;
    return std::nullopt;
  }
  for (const auto& [subcommand, command] : commands) {
    if (subcommand->parsed()) parsed.command = command;
  }
  if (parsed.options.csv && parsed.options.json) {
    exitStatus = Usage(context, "choose --json or --csv, not both");
    return std::nullopt;
  }
  return parsed;
}

std::optional<std::string> AuditPath(const AppContext& context, const Options& options) {
  if (options.auditFile) return options.auditFile;
  return DefaultAuditPath(context.getenv, context.windows);
}

// Opens the audit database, or says why not.
std::unique_ptr<AuditLog> OpenAudit(const AppContext& context, const Options& options) {
  std::optional<std::string> path = AuditPath(context, options);
  if (!path) {
    Err(context) << "velkorctl: no place for the audit database: set "
                 << (context.windows ? "LOCALAPPDATA" : "XDG_DATA_HOME or HOME") << ", or give --audit FILE\n";
    return nullptr;
  }
  Outcome<AuditLog> audit = AuditLog::Open(*path, context.hostUser);
  if (!audit.ok()) {
    Err(context) << "velkorctl: " << audit.error() << "\n";
    return nullptr;
  }
  return std::make_unique<AuditLog>(std::move(audit.value()));
}

void Print(const Run& run, const std::vector<RecorderReport>& reports) {
  std::ostream& out = Out(run.context);
  if (run.options.json) {
    for (const RecorderReport& report : reports) out << ReportJson(report) << "\n";
  } else {
    out << ReportTable(reports);
  }
  out.flush();
}

int ExitFor(const std::vector<RecorderReport>& reports) {
  bool allOk = std::all_of(reports.begin(), reports.end(), [](const RecorderReport& r) { return r.ok; });
  return allOk ? kExitOk : kExitFailed;
}

RecorderReport NotAttached(const std::string& serial, const std::string& operation) {
  RecorderReport report;
  report.serial = serial;
  report.operation = operation;
  report.error = "not attached";
  return report;
}

// Runs one piece of work per recorder in parallel, with the progress line.
std::vector<RecorderReport> ForEach(const Run& run, const std::vector<std::string>& serials,
                                    const std::function<RecorderReport(const std::string&)>& work) {
  std::vector<RecorderReport> reports(serials.size());
  ProgressLine progress(Err(run.context), run.context.progressOnTerminal, serials.size());
  RunInParallel(serials.size(), run.options.jobs, [&](std::size_t i) {
    reports[i] = work(serials[i]);
    progress.Count(reports[i].ok);
  });
  return reports;
}

int RunDevices(Run& run, const std::vector<AttachedRecorder>& attached) {
  std::vector<RecorderReport> reports;
  for (const AttachedRecorder& recorder : attached) {
    RecorderReport report;
    report.serial = recorder.serial;
    report.operation = "devices";
    report.ok = true;
    report.Set("state", recorder.state);
    reports.push_back(std::move(report));
  }
  if (reports.empty() && !run.options.json) {
    Out(run.context) << "no recorder attached\n";
    return kExitOk;
  }
  Print(run, reports);
  return kExitOk;
}

int RunOnChosen(Run& run, Command command, const std::vector<AttachedRecorder>& attached) {
  SelectionRequest request{run.options.serials, run.options.all, run.context.getenv("ANDROID_SERIAL")};
  Selection selection = ChooseRecorders(attached, request);
  if (selection.exitStatus != 0) {
    Err(run.context) << "velkorctl: " << selection.error << "\n";
    return selection.exitStatus;
  }
  auto work = [&](const std::string& serial) {
    std::unique_ptr<RecorderSession> session = run.fleet->NewSession(serial);
    switch (command) {
      case Command::kInfo:
        return RunInfo(*session, serial, run.password);
      case Command::kSyncTime:
        return RunSyncTime(*session, serial, run.password, *run.audit);
      case Command::kUdisk:
        return RunUdisk(*session, serial, run.password, *run.audit);
      default:
        return RunSend(*session, serial, run.password, run.options.message, *run.audit);
    }
  };
  std::vector<RecorderReport> reports = ForEach(run, selection.chosen, work);
  const char* name = command == Command::kInfo       ? "info"
                     : command == Command::kSyncTime ? "sync-time"
                     : command == Command::kUdisk    ? "udisk"
                                                     : "send";
  for (const std::string& serial : selection.notAttached) reports.push_back(NotAttached(serial, name));
  Print(run, reports);
  return ExitFor(reports);
}

// An attached recorder on its way through an assign.
struct Candidate {
  std::string serial;
  std::unique_ptr<RecorderSession> session;
  Status ready;
  Record before;
  const RosterEntry* entry = nullptr;
};

// A roster row names its recorder by serial: the recorder's adb serial when
// adb lists it so (a recorder on USB), otherwise the serial its record holds.
void MatchRoster(std::vector<Candidate>& candidates, const Roster& roster, std::vector<RecorderReport>& failures) {
  std::map<std::string, std::vector<Candidate*>> claims;
  for (Candidate& candidate : candidates) {
    if (!candidate.ready.ok) continue;
    bool byAdb = std::any_of(roster.entries.begin(), roster.entries.end(),
                             [&](const RosterEntry& e) { return e.record.serial == candidate.serial; });
    claims[byAdb ? candidate.serial : candidate.before.serial].push_back(&candidate);
  }
  for (const RosterEntry& entry : roster.entries) {
    auto claim = claims.find(entry.record.serial);
    if (claim == claims.end()) continue;
    if (claim->second.size() > 1) {
      std::string who;
      for (Candidate* c : claim->second) who += (who.empty() ? "" : ", ") + c->serial;
      RecorderReport report = NotAttached(entry.record.serial, "assign");
      report.error = "serial \"" + entry.record.serial + "\" is held by more than one recorder (" + who +
                     "): none was written";
      failures.push_back(std::move(report));
      continue;
    }
    claim->second.front()->entry = &entry;
  }
}

int RunAssign(Run& run, const Roster& roster, const std::vector<AttachedRecorder>& attached) {
  std::vector<std::string> serials;
  if (!run.options.serials.empty()) {
    Selection selection = ChooseRecorders(attached, {run.options.serials, false, std::nullopt});
    serials = selection.chosen;
  } else {
    for (const AttachedRecorder& recorder : attached) serials.push_back(recorder.serial);
  }

  // First every recorder is opened and read, so that the roster can be
  // matched whole; then the matched ones are written.
  std::vector<Candidate> candidates(serials.size());
  RunInParallel(serials.size(), run.options.jobs, [&](std::size_t i) {
    Candidate& candidate = candidates[i];
    candidate.serial = serials[i];
    candidate.session = run.fleet->NewSession(serials[i]);
    candidate.ready = OpenAndLogin(*candidate.session, run.password);
    if (!candidate.ready.ok) return;
    Outcome<Record> before = candidate.session->ReadRecord();
    if (before.ok()) {
      candidate.before = before.value();
    } else {
      candidate.ready = Status::Failed("reading its record failed: " + before.error());
    }
  });

  std::vector<RecorderReport> reports;
  MatchRoster(candidates, roster, reports);
  std::vector<Candidate*> matched;
  for (Candidate& candidate : candidates) {
    if (candidate.entry != nullptr) matched.push_back(&candidate);
  }
  std::vector<RecorderReport> written(matched.size());
  {
    ProgressLine progress(Err(run.context), run.context.progressOnTerminal, matched.size());
    RunInParallel(matched.size(), run.options.jobs, [&](std::size_t i) {
      Candidate& c = *matched[i];
      written[i] = WriteAndVerify(*c.session, c.serial, c.before, c.entry->record, *run.audit);
      c.session->Close();
      progress.Count(written[i].ok);
    });
  }
  reports.insert(reports.begin(), written.begin(), written.end());

  bool anyUnread = false;
  for (const Candidate& candidate : candidates) {
    if (candidate.ready.ok) continue;
    anyUnread = true;
    RecorderReport report = NotAttached(candidate.serial, "assign");
    report.error = candidate.ready.error;
    reports.push_back(std::move(report));
  }
  for (const RosterEntry& entry : roster.entries) {
    bool reached = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return c.entry == &entry;
    });
    bool reported = std::any_of(reports.begin(), reports.end(), [&](const RecorderReport& r) {
      return r.serial == entry.record.serial;
    });
    if (reached || reported) continue;
    RecorderReport report = NotAttached(entry.record.serial, "assign");
    if (anyUnread) report.error = "not attached (or on a recorder that could not be read)";
    reports.push_back(std::move(report));
  }
  Print(run, reports);
  return ExitFor(reports);
}

int RunHistory(const AppContext& context, const Options& options) {
  std::unique_ptr<AuditLog> audit = OpenAudit(context, options);
  if (!audit) return kExitFailed;
  std::optional<std::string> one;
  if (options.serials.size() == 1) one = options.serials.front();
  Outcome<std::vector<AuditRow>> rows = audit->History(one);
  if (!rows.ok()) {
    Err(context) << "velkorctl: " << rows.error() << "\n";
    return kExitFailed;
  }
  std::vector<AuditRow> shown;
  for (const AuditRow& row : rows.value()) {
    if (options.serials.empty() ||
        std::find(options.serials.begin(), options.serials.end(), row.serial) != options.serials.end()) {
      shown.push_back(row);
    }
  }
  Out(context) << (options.json ? HistoryJsonLines(shown) : options.csv ? HistoryCsv(shown) : HistoryTable(shown));
  return kExitOk;
}

bool NeedsPassword(Command command) { return command != Command::kDevices && command != Command::kHistory; }
bool Changes(Command command) {
  return command == Command::kAssign || command == Command::kSyncTime || command == Command::kUdisk ||
         command == Command::kSend;
}

}  // namespace

AdbProgram ChooseAdbProgram(const std::optional<std::string>& flag, const std::string& programDirectory,
                            const std::function<bool(const std::string&)>& exists, bool windows) {
  const char* file = windows ? "adb.exe" : "adb";
  if (flag) {
    size_t cut = flag->find_last_of(windows ? "/\\" : "/");
    if (cut == std::string::npos) return {"", *flag};
    return {flag->substr(0, cut), flag->substr(cut + 1)};
  }
  std::string beside = programDirectory + (windows ? "\\adb" : "/adb");
  if (!programDirectory.empty() && exists(beside + (windows ? "\\" : "/") + file)) return {beside, file};
  return {"", file};
}

int RunVelkorctl(const std::vector<std::string>& arguments, const AppContext& context) {
  int exitStatus = kExitUsage;
  std::optional<Parsed> parsed = ParseArguments(arguments, context, exitStatus);
  if (!parsed) return exitStatus;
  const Options& options = parsed->options;
  Command command = parsed->command;
  if (command == Command::kHistory) return RunHistory(context, options);

  // Everything the command line and the files give is checked before any
  // recorder is touched.
  Roster roster;
  if (command == Command::kAssign) {
    std::optional<std::string> bytes = context.readFile(options.roster);
    if (!bytes) return Usage(context, "cannot read the roster " + options.roster);
    roster = ParseRoster(*bytes);
    if (!roster.problems.empty()) {
      for (const RosterProblem& problem : roster.problems) {
        Err(context) << DescribeProblem(options.roster, problem) << "\n";
      }
      return Usage(context, "the roster has " + std::to_string(roster.problems.size()) +
                                " problem(s); no recorder was touched");
    }
  }
  if (command == Command::kSend) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string& m = options.message;
    if (!reader->parse(m.data(), m.data() + m.size(), &root, nullptr) || !root.isObject()) {
      return Usage(context, "send takes one JSON object, for example '{\"method\":\"GetIDCode\",\"seq\":1}'");
    }
  }

  Run run{context, options, "", nullptr, nullptr};
  if (NeedsPassword(command)) {
    PasswordSources sources;
    sources.file = options.passwordFile;
    sources.environment = context.getenv("VELKOR_PASSWORD");
    sources.readFile = [&](const std::string& path) -> Outcome<std::string> {
      std::optional<std::string> text = context.readFile(path);
      if (!text) return Status::Failed("cannot read the password file " + path);
      return *text;
    };
    sources.prompt = context.prompt;
    Outcome<std::string> password = ObtainPassword(sources);
    if (!password.ok()) return Usage(context, password.error());
    run.password = password.value();
  }
  if (Changes(command)) {
    run.audit = OpenAudit(context, options);
    if (!run.audit) return kExitUsage;
  }

  AdbProgram adb = ChooseAdbProgram(options.adb, context.programDirectory, context.fileExists, context.windows);
  run.fleet = context.makeFleet(adb);
  std::shared_ptr<void> watch;
  if (context.watchInterrupts) watch = context.watchInterrupts(*run.fleet);

  Outcome<std::vector<AttachedRecorder>> attached = run.fleet->ListAttached();
  if (!attached.ok()) {
    Err(context) << "velkorctl: " << attached.error() << "\n";
    return kExitFailed;
  }
  switch (command) {
    case Command::kDevices:
      return RunDevices(run, attached.value());
    case Command::kAssign:
      return RunAssign(run, roster, attached.value());
    default:
      return RunOnChosen(run, command, attached.value());
  }
}

}  // namespace velkorctl
