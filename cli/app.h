// SPDX-License-Identifier: Apache-2.0
// velkorctl's run of one command line, apart from main() so that tests
// drive it with a fake recorder source and captured streams.
#ifndef VELKORCTL_APP_H_
#define VELKORCTL_APP_H_

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/adb_place.h"
#include "base/status.h"
#include "exit_code.h"
#include "fleet/recorder_source.h"
#include "fleet/settle.h"
#include "fleet/stop_request.h"

namespace velkorctl {

// Everything a run takes from outside.
struct AppContext {
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool progressOnTerminal = false;  // standard error is a terminal
  std::function<std::optional<std::string>(const char*)> getenv;
  // A whole file, or why it cannot be read (ReadWholeFile).
  std::function<velkor::Result<std::string>(const std::string&)> readFile;
  // A file's permission bits (FilePermissions); nullptr: not judged.
  std::function<std::optional<unsigned>(const std::string&)> filePermissions;
  // The first line of standard input (StandardInputLine).
  std::function<std::optional<std::string>()> standardInputLine;
  // Asks for the password without echo; nullptr without a terminal.
  std::function<std::optional<std::string>()> prompt;
  std::string hostUser;
  std::string programDirectory;
  std::function<bool(const std::string&)> fileExists;
  bool windows = false;
  // What the wait for adb to settle is measured and slept by.
  velkor::fleet::SettleClock settleClock = velkor::fleet::RealSettleClock();
  // Makes the source that reaches the recorders through this adb.
  std::function<std::unique_ptr<velkor::fleet::RecorderSource>(const velkor::AdbPlace&)> makeSource;
  // Watches Ctrl-C and SIGTERM while the run works: the first asks the run
  // to stop, a second removes the source's forwards and ends the process.
  // nullptr in tests.
  std::function<std::shared_ptr<void>(velkor::fleet::RecorderSource&, velkor::fleet::StopRequest&)> watchInterrupts;
};

// Runs velkorctl with the arguments (without the program name).
ExitCode RunVelkorctl(const std::vector<std::string>& arguments, const AppContext& context);

}  // namespace velkorctl

#endif  // VELKORCTL_APP_H_
