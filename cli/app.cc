// SPDX-License-Identifier: Apache-2.0
#include "app.h"

#include <CLI/CLI.hpp>
#include <map>

#include "adb_choice.h"
#include "command_table.h"
#include "invocation.h"
#include "password.h"

namespace velkorctl {
namespace {

// What the command line names: the command and its options.
struct Parsed {
  // Points into the table Commands() gives, and stays null when no command was named.
  const Command* command = nullptr;
  Options options;
};

// The program's options, then each command of the table with its own. The
// program's options may stand before or after the command's name.
void Describe(CLI::App& app, Options& options, std::map<const CLI::App*, const Command*>& commands) {
  // Zero commands are let through here so that Parse can refuse with its own "a command is
  // required".
  app.require_subcommand(0, 1);
  // An option that a command does not know is passed up to the program, so the common options also
  // work after the command's name.
  app.fallthrough();
  // What no option or command takes is judged after the parse, so the
  // message can name it.
  app.allow_extras();
  app.set_version_flag("--version", std::string("velkorctl ") + VELKORCTL_VERSION);
  AddCommonOptions(app, options);
  // The commands all add their options over the same Options object, and the map leads from
  // CLI11's subcommand back to the table's entry.
  for (const Command& command : Commands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.help);
    if (command.addOptions != nullptr) command.addOptions(*sub, options);
    commands[sub] = &command;
  }
}

const Command* Chosen(const std::map<const CLI::App*, const Command*>& commands) {
  for (const auto& [sub, command] : commands) {
    if (sub->parsed()) return command;
  }
  return nullptr;
}

// The first argument no option or command took, named.
std::string Unexpected(const std::vector<std::string>& left, const Command* command) {
  // left must not be empty; Parse calls this only after checking that.
  const std::string& first = left.front();
  // For example, "--foo" is an unknown option wherever it stands, while "foo" is an unknown
  // command if none was chosen and an unexpected argument after one.
  if (!first.empty() && first[0] == '-') return "unknown option " + first;
  if (command == nullptr) return "unknown command \"" + first + "\"";
  return "unexpected argument \"" + first + "\"";
}

// Parses the arguments; nullopt with the exit status when the run ends here.
std::optional<Parsed> Parse(const std::vector<std::string>& arguments, const AppContext& context, ExitCode& exit) {
  // This runs before CLI11 sees anything, so a password argument is refused even beside --help or
  // a mistake elsewhere. The message does not repeat the argument, which would print the password.
  for (const std::string& argument : arguments) {
    if (IsPasswordArgument(argument)) {
      exit = Refuse(context,
                    "the password is never taken from the command line: use --password-file FILE, "
                    "the environment variable VELKOR_PASSWORD, or type it when asked",
                    kProgramUsage);
      return std::nullopt;
    }
  }
  CLI::App app{"velkorctl: configure every attached recorder at once", "velkorctl"};
  Parsed parsed;
  std::map<const CLI::App*, const Command*> commands;
  Describe(app, parsed.options, commands);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
  // must come before the general one, or both would end as usage errors.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    *context.out << app.help();
    exit = ExitCode::kOk;
    return std::nullopt;
  } catch (const CLI::CallForVersion& version) {
    *context.out << version.what() << "\n";
    exit = ExitCode::kOk;
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    // If the parse had already reached a command when it failed, that command's usage is shown
    // instead of the program's.
    const Command* command = Chosen(commands);
    exit = Refuse(context, error.what(), command != nullptr ? command->usage : kProgramUsage);
    return std::nullopt;
  }
  parsed.command = Chosen(commands);
  const char* usage = parsed.command != nullptr ? parsed.command->usage : kProgramUsage;
  // Leftovers are judged before the missing command, so a mistyped command is named rather than
  // reported as absent.
  std::vector<std::string> left = app.remaining();
  if (!left.empty()) {
    exit = Refuse(context, Unexpected(left, parsed.command), usage);
    return std::nullopt;
  }
  if (parsed.command == nullptr) {
    exit = Refuse(context, "a command is required", usage);
    return std::nullopt;
  }
  if (parsed.options.all && !parsed.options.serials.empty()) {
    exit = Refuse(context, "choose recorders with -s or with --all, not both", usage);
    return std::nullopt;
  }
  return parsed;
}

// Gathers the places a password may come from and leaves the choice among them to ObtainPassword.
// The password is stored in run; a failure is reported through Refuse and ends the run.
ExitCode ObtainPasswordFor(Invocation& run) {
  PasswordSources sources;
  sources.file = run.options.passwordFile;
  sources.environment = run.context.getenv(kPasswordVariable);
  // The lambda holds run by reference, which is enough because sources does not outlive this call.
  // A read error is recast as an invalid argument that names the file.
  sources.readFile = [&run](const std::string& path) -> velkor::Result<std::string> {
    velkor::Result<std::string> text = run.context.readFile(path);
    if (text.ok()) return text;
    return velkor::Status::Failure(velkor::Cause::kInvalidArgument,
                                   text.status().Within("cannot read the password file " + path).message());
  };
  sources.filePermissions = run.context.filePermissions;
  sources.standardInputLine = run.context.standardInputLine;
  sources.prompt = run.context.prompt;
  velkor::Result<std::string> password = ObtainPassword(sources);
  if (!password.ok()) return Refuse(run, password.status().message());
  run.password = std::move(password).value();
  return ExitCode::kOk;
}

}  // namespace

ExitCode RunVelkorctl(const std::vector<std::string>& arguments, const AppContext& context) {
  // Parse sets this on each path where it returns nullopt; the starting value is only a fallback.
  ExitCode exit = ExitCode::kUsage;
  std::optional<Parsed> parsed = Parse(arguments, context, exit);
  if (!parsed) return exit;
  Invocation run(context, parsed->options, *parsed->command);

  // Everything the command line, the files and the environment give is
  // judged before any recorder is touched.
  if (run.command.check != nullptr) {
    // The command's own check comes first, so bad options are refused before a password is sought
    // or the audit database opened.
    if (ExitCode checked = run.command.check(run); checked != ExitCode::kOk) return checked;
  }
  if (run.command.needsPassword) {
    if (ExitCode obtained = ObtainPasswordFor(run); obtained != ExitCode::kOk) return obtained;
  }
  // A command that changes recorders does not run at all when its audit log cannot be opened.
  if (run.command.changesRecorder) {
    if (ExitCode opened = OpenAudit(run); opened != ExitCode::kOk) return opened;
  }
  run.adb = ChooseAdb(run.options.adb, context.programDirectory, context.fileExists, context.windows);
  ExitCode ran = run.command.run(run);
  // A requested stop decides the exit status, even when the command itself returned kOk.
  if (run.stop.requested()) return StoppedBySignal(run.stop.signal());
  return ran;
}

}  // namespace velkorctl
