// SPDX-License-Identifier: Apache-2.0
// velkorctl's commands as one table: each command's name, one-line help and
// usage, whether it needs the recorders' password and whether it changes a
// recorder, and its functions. The front end reads nothing else about a
// command; each command's file (commands/) owns its options, usage and
// work.
#ifndef VELKORCTL_COMMAND_TABLE_H_
#define VELKORCTL_COMMAND_TABLE_H_

#include <array>
#include <string>

#include "exit_code.h"
#include "options.h"

namespace velkorctl {

struct Invocation;

struct Command {
  const char* name;
  const char* help;   // one line, for --help
  const char* usage;  // "velkorctl NAME ...", printed after "usage: "
  bool needsPassword;
  // A command that changes a recorder opens the audit before anything is
  // touched, and records every change in it.
  bool changesRecorder;
  // Registers the command's own options; nullptr: none.
  void (*addOptions)(CLI::App& command, Options& options);
  // Judges the command's input (a roster, a message) before any password,
  // audit or recorder; kOk to go on. nullptr: nothing to judge.
  ExitCode (*check)(Invocation& run);
  ExitCode (*run)(Invocation& run);
};

constexpr bool kNeedsPassword = true;
constexpr bool kNoPassword = false;
constexpr bool kChangesRecorder = true;
constexpr bool kReadsOnly = false;

// In the order --help lists them.
const std::array<Command, 7>& Commands();

// nullptr for a name no command has.
const Command* FindCommand(const std::string& name);

// The usage line of the program as a whole.
extern const char kProgramUsage[];

}  // namespace velkorctl

#endif  // VELKORCTL_COMMAND_TABLE_H_
