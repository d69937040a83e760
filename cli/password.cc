// SPDX-License-Identifier: Apache-2.0
#include "password.h"

#include <cstdio>

namespace velkorctl {
namespace {

// Takes the password from one source and turns an empty or absent one into a kInvalidArgument
// failure. ObtainPassword settles on the first source that is set. A named file passes the
// permission check, is read and is cut to its first line, while "-" takes a line from standard
// input instead. Files, input and terminal are reached only through the functions in
// PasswordSources.
velkor::Status Invalid(std::string why) {
  return velkor::Status::Failure(velkor::Cause::kInvalidArgument, std::move(why));
}

}  // namespace

// Without a '\n' the whole text is the line. One '\r' is dropped too, so "abc\r\n" gives "abc"; a
// blank first line fails even when later lines hold text.
velkor::Result<std::string> PasswordFromFileText(const std::string& text, const std::string& fileName) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return Invalid("the password file " + fileName + " is empty");
  return line;
}

velkor::Status JudgePasswordFileMode(const std::string& fileName, unsigned permissions) {
  // Others are named before the group: 0644 reports "others", 0640 "its group", and 0600 passes.
  const char* who = (permissions & 0004) != 0 ? "others" : (permissions & 0040) != 0 ? "its group" : nullptr;
  if (who == nullptr) return velkor::Status::Ok();
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", permissions & 07777);
  return Invalid("the password file " + fileName + " is readable by " + who + " (mode " + mode +
                 "): make it private with chmod 600");
}

namespace {

velkor::Result<std::string> PasswordFromStandardInput(const PasswordSources& sources) {
  std::optional<std::string> line = sources.standardInputLine ? sources.standardInputLine() : std::nullopt;
  if (!line || line->empty()) return Invalid("no password on standard input (--password-file -)");
  return *line;
}

velkor::Result<std::string> PasswordFromFile(const PasswordSources& sources, const std::string& file) {
  if (file == kStandardInputName) return PasswordFromStandardInput(sources);
  if (sources.filePermissions) {
    if (std::optional<unsigned> permissions = sources.filePermissions(file)) {
      if (velkor::Status judged = JudgePasswordFileMode(file, *permissions); !judged.ok()) return judged;
    }
  }
  velkor::Result<std::string> text = sources.readFile(file);
  if (!text.ok()) return text.status();
  return PasswordFromFileText(text.value(), file);
}

}  // namespace

// A source that is set but empty fails at once, so an empty VELKOR_PASSWORD never leads to a
// prompt.
velkor::Result<std::string> ObtainPassword(const PasswordSources& sources) {
  if (sources.file) return PasswordFromFile(sources, *sources.file);
  if (sources.environment) {
    if (sources.environment->empty()) return Invalid(std::string(kPasswordVariable) + " is set but empty");
    return *sources.environment;
  }
  if (sources.prompt) {
    std::optional<std::string> typed = sources.prompt();
    if (!typed || typed->empty()) return Invalid("no password was typed");
    return *typed;
  }
  return Invalid("no password: give --password-file FILE or VELKOR_PASSWORD, or run on a terminal to be asked");
}

// The name must match whole or be followed by "=", so --password-file is not taken for --password.
bool IsPasswordArgument(const std::string& argument) {
  for (const char* form : {"--password", "-p", "--pass", "--pwd"}) {
    std::string name(form);
    if (argument == name || argument.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

}  // namespace velkorctl
