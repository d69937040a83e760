// SPDX-License-Identifier: Apache-2.0
// The few shell commands the simulated recorder knows, behind the debug
// bridge's "shell:" service:
//
//   adbenable      prepares the command service (reachable through
//                  "tcp:9000" from then on); prints nothing
//   echo ARGS...   prints the arguments, one blank between them
//   exit           ends an interactive shell
//
// Anything else prints "sh: NAME: not found". Words are split at blanks and
// tabs; there is no quoting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace recsim::adb {

struct ShellOutcome {
  std::string output;
  bool enable_service = false;
  bool exit = false;
  bool ran = false;  // a command was given (not an empty line)
};

ShellOutcome RunShellCommand(std::string_view command_line);

// "shell:" without a command: lines in, one outcome per line.
class InteractiveShell {
 public:
  // Outcomes of the lines the bytes complete (a line ends with LF; a CR
  // before it is dropped). Stops at "exit": later lines are not run.
  std::vector<ShellOutcome> Feed(std::string_view bytes);

 private:
  std::string line_;
  bool exited_ = false;
};

}  // namespace recsim::adb
