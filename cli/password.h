// SPDX-License-Identifier: Apache-2.0
// Where the recorders' password comes from: --password-file (a private
// file, or "-" for standard input), the environment's VELKOR_PASSWORD, or a
// prompt without echo on a terminal. Never the command line itself.
#ifndef VELKORCTL_PASSWORD_H_
#define VELKORCTL_PASSWORD_H_

#include <functional>
#include <optional>
#include <string>

#include "base/status.h"
#include "platform/child_environment.h"

namespace velkorctl {

// The environment variable that may hold the password. velkorctl takes it
// out of its own environment at its start (main.cc), so no program it
// starts inherits it.
constexpr const char* kPasswordVariable = velkor::platform::kVelkorctlPasswordVariable;

// --password-file's name for standard input.
constexpr char kStandardInputName[] = "-";

// The password in a password file: its first line, without the line end.
velkor::Result<std::string> PasswordFromFileText(const std::string& text, const std::string& fileName);

// A password file that its group or others may read is refused, as ssh
// refuses such a private key: the password would be everyone's. Ok for a
// private one.
velkor::Status JudgePasswordFileMode(const std::string& fileName, unsigned permissions);

struct PasswordSources {
  std::optional<std::string> file;         // --password-file
  std::optional<std::string> environment;  // VELKOR_PASSWORD
  std::function<velkor::Result<std::string>(const std::string&)> readFile;
  // The file's permission bits; nullptr, or nullopt from it, where there
  // are none to judge.
  std::function<std::optional<unsigned>(const std::string&)> filePermissions;
  // The first line of standard input, for --password-file -.
  std::function<std::optional<std::string>()> standardInputLine;
  // Asks on the terminal without echo; nullptr when there is no terminal.
  std::function<std::optional<std::string>()> prompt;
};

// In that order of precedence. A failure is kInvalidArgument; its message
// never holds the password.
velkor::Result<std::string> ObtainPassword(const PasswordSources& sources);

// True when an argument tries to pass the password on the command line.
bool IsPasswordArgument(const std::string& argument);

}  // namespace velkorctl

#endif  // VELKORCTL_PASSWORD_H_
