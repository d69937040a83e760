// SPDX-License-Identifier: Apache-2.0
// Where the recorders' password comes from: --password-file, the
// environment's VELKOR_PASSWORD, or a prompt without echo on a terminal.
// Never the command line itself.
#ifndef VELKORCTL_PASSWORD_H_
#define VELKORCTL_PASSWORD_H_

#include <functional>
#include <optional>
#include <string>

#include "base/status.h"

namespace velkorctl {

// The password in a password file: its first line, without the line end.
velkor::Result<std::string> PasswordFromFileText(const std::string& text, const std::string& fileName);

struct PasswordSources {
  std::optional<std::string> file;         // --password-file
  std::optional<std::string> environment;  // VELKOR_PASSWORD
  std::function<velkor::Result<std::string>(const std::string&)> readFile;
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
