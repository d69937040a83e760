// SPDX-License-Identifier: Apache-2.0
// What velkorctl needs of the machine it runs on, beside the library's own
// platform layer: the environment, the user's name, terminals, a prompt
// without echo, files, and signals that end a run.
#ifndef VELKORCTL_HOST_H_
#define VELKORCTL_HOST_H_

#include <functional>
#include <optional>
#include <string>

namespace velkorctl {

// The value of an environment variable; nullopt when unset.
std::optional<std::string> EnvironmentValue(const char* name);

// The name of the user running the program.
std::string HostUserName();

bool StandardErrorIsTerminal();

// Asks for the password on the terminal with echo off; nullopt when there is
// no terminal.
std::optional<std::string> PromptWithoutEcho(const char* prompt);

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Calls onSignal (once, on a thread of its own) at the first Ctrl-C or
// SIGTERM while the object lives, then ends the process with
// ExitStatusOnSignal of that signal.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> onSignal);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

}  // namespace velkorctl

#endif  // VELKORCTL_HOST_H_
