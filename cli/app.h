// velkorctl's command line and the run of one subcommand, apart from main()
// so that tests drive it with a fake fleet and captured streams.
#ifndef VELKORCTL_APP_H_
#define VELKORCTL_APP_H_

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "outcome.h"
#include "recorder_link.h"

namespace velkorctl {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Where adb is: the program folder and file name, as the launch wants them
// (an empty folder: looked up on PATH).
struct AdbProgram {
  std::string directory;
  std::string program;
};

// --adb PATH; else the "adb" folder beside velkorctl when it holds the tool;
// else "adb" on PATH.
AdbProgram ChooseAdbProgram(const std::optional<std::string>& flag, const std::string& programDirectory,
                            const std::function<bool(const std::string&)>& exists, bool windows);

// Everything a run takes from outside.
struct AppContext {
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool progressOnTerminal = false;  // standard error is a terminal
  std::function<std::optional<std::string>(const char*)> getenv;
  std::function<std::optional<std::string>(const std::string&)> readFile;
  // Asks for the password without echo; nullptr without a terminal.
  std::function<std::optional<std::string>()> prompt;
  std::string hostUser;
  std::string programDirectory;
  std::function<bool(const std::string&)> fileExists;
  bool windows = false;
  // Makes the fleet that reaches the recorders through adb.
  std::function<std::unique_ptr<RecorderFleet>(const AdbProgram&)> makeFleet;
  // Removes the fleet's forwards on Ctrl-C or SIGTERM while a run works;
  // nullptr in tests.
  std::function<std::shared_ptr<void>(RecorderFleet&)> watchInterrupts;
};

// Runs velkorctl with the arguments (without the program name); returns the
// exit status: 0 all recorders succeeded, 1 any failed, 2 bad usage or bad
// input (no recorder was touched).
int RunVelkorctl(const std::vector<std::string>& arguments, const AppContext& context);

}  // namespace velkorctl

#endif  // VELKORCTL_APP_H_
