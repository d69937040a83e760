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
#include "exit_code.h"
#include "fleet/recorder_source.h"

namespace velkorctl {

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
  // Makes the source that reaches the recorders through this adb.
  std::function<std::unique_ptr<velkor::fleet::RecorderSource>(const velkor::AdbPlace&)> makeSource;
  // Removes the source's forwards on Ctrl-C or SIGTERM while the run works;
  // nullptr in tests.
  std::function<std::shared_ptr<void>(velkor::fleet::RecorderSource&)> watchInterrupts;
};

// Runs velkorctl with the arguments (without the program name).
ExitCode RunVelkorctl(const std::vector<std::string>& arguments, const AppContext& context);

}  // namespace velkorctl

#endif  // VELKORCTL_APP_H_
