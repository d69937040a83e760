// SPDX-License-Identifier: Apache-2.0
// What velkorctl's command line says: the options every command takes
// (before or after the command's name) and the ones a command adds, each
// registered by its command's file.
#ifndef VELKORCTL_OPTIONS_H_
#define VELKORCTL_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace velkorctl {

struct Options {
  // Every command's.
  std::vector<std::string> serials;  // -s SERIAL, repeatable
  bool all = false;                  // --all
  bool json = false;                 // --json
  std::size_t jobs = 0;              // --jobs N; 0: every chosen recorder at once
  std::optional<std::string> adb;
  std::optional<std::string> passwordFile;
  std::optional<std::string> auditFile;
  int waitSeconds = 30;  // --wait: how long a recorder another run holds is waited for
  // One command's: assign's --roster, send's message, history's --csv,
  // --since and --until.
  std::string roster;
  std::string message;
  bool csv = false;
  std::optional<std::string> since;
  std::optional<std::string> until;
};

// Registers the options every command takes on the program.
void AddCommonOptions(CLI::App& app, Options& options);

}  // namespace velkorctl

#endif  // VELKORCTL_OPTIONS_H_
