// SPDX-License-Identifier: Apache-2.0
// What velkorctl needs of the machine it runs on, beside the library's own
// platform layer: its arguments and environment (UTF-8 on every platform),
// the user's name, terminals, a prompt without echo, files, and signals that
// end a run.
#ifndef VELKORCTL_HOST_H_
#define VELKORCTL_HOST_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"

namespace velkorctl {

// The program's arguments after its name, in UTF-8. On Windows argv holds
// them in the ANSI code page, which cannot hold every name (a folder in
// Chinese on an English system): they come from the wide command line.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The value of an environment variable, in UTF-8; nullopt when unset.
std::optional<std::string> EnvironmentValue(const char* name);

// The value of an environment variable, taken out of this process's
// environment at once, so that it lives on only in the caller's memory:
// no program started later inherits it, and on POSIX its text in the
// environment that /proc shows is wiped too. Call it before any thread
// starts (the environment is not safe to change beside a reader).
std::optional<std::string> TakeEnvironmentValue(const char* name);

// The name of the user running the program.
std::string HostUserName();

bool StandardErrorIsTerminal();

// Asks for the password on the terminal with echo off; nullopt when there is
// no terminal. Ctrl-C or SIGTERM at the prompt put the terminal back as it
// was before the signal ends the process as it would have.
std::optional<std::string> PromptWithoutEcho(const char* prompt);

// Reads a whole file. A failure's message is why alone, for the caller to
// put after what it was reading: "is a directory", or the OS's own words
// ("No such file or directory", "Access is denied.").
velkor::Result<std::string> ReadWholeFile(const std::string& path);

// The file's permission bits as chmod sets them (0644); nullopt where the
// platform keeps none (Windows) or when the file cannot be looked at (then
// reading it says why).
std::optional<unsigned> FilePermissions(const std::string& path);

// The first line of standard input, without its line end; nullopt when
// standard input ends before anything is read.
std::optional<std::string> StandardInputLine();

// Watches Ctrl-C and SIGTERM while the object lives. The first calls
// onStop with the signal's number, on a thread of its own: the run then
// starts nothing new and ends what is under way, so that it can still say
// truly what it did. A second calls onAbort (which must be quick and safe
// beside the run's threads) and ends the process at once with
// ExitStatusOnSignal of the first.
class InterruptWatch {
 public:
  InterruptWatch(std::function<void(int)> onStop, std::function<void()> onAbort);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

}  // namespace velkorctl

#endif  // VELKORCTL_HOST_H_
