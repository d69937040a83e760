// SPDX-License-Identifier: Apache-2.0
#include "command_table.h"

#include "commands/commands.h"

namespace velkorctl {
namespace {

// Ties each command name to its help, flags and functions in one constant table, which Commands
// hands out whole and FindCommand searches by name. Rows are filled by position, and the two flags
// are both bool, so swapping them would still compile. The table lives as long as the program, so
// a Command pointer or reference taken from it stays valid.
constexpr std::array<Command, 7> kCommands = {{
    {"devices", "Serial and adb state of each attached recorder", devices::kUsage, kNoPassword, kReadsOnly, nullptr,
     nullptr, devices::Run},
    {"info", "ID code, record, resolution and battery of each chosen recorder", info::kUsage, kNeedsPassword,
     kReadsOnly, nullptr, nullptr, info::Run},
    {"assign", "Write each recorder's record from a roster and verify it", assign::kUsage, kNeedsPassword,
     kChangesRecorder, assign::AddOptions, assign::Check, assign::Run},
    {"sync-time", "Set each chosen recorder's clock", sync_time::kUsage, kNeedsPassword, kChangesRecorder, nullptr,
     nullptr, sync_time::Run},
    {"udisk", "Switch each chosen recorder to U-disk mode", udisk::kUsage, kNeedsPassword, kChangesRecorder, nullptr,
     nullptr, udisk::Run},
    {"send", "Send a JSON request as it is and print the reply", send::kUsage, kNeedsPassword, kChangesRecorder,
     send::AddOptions, send::Check, send::Run},
    {"history", "The audit history (-s SERIAL for one recorder)", history::kUsage, kNoPassword, kReadsOnly,
     history::AddOptions, history::Check, history::Run},
}};

}  // namespace

const char kProgramUsage[] = "velkorctl COMMAND [OPTIONS]; velkorctl --help lists the commands";

const std::array<Command, 7>& Commands() { return kCommands; }

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    // Matches the whole name, case included: "sync" does not find "sync-time". Each row needs a
    // non-null name, since std::string cannot be compared with a null pointer.
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace velkorctl
