// SPDX-License-Identifier: Apache-2.0
#include "password.h"

namespace velkorctl {
namespace {

velkor::Status Invalid(std::string why) {
  return velkor::Status::Failure(velkor::Cause::kInvalidArgument, std::move(why));
}

}  // namespace

velkor::Result<std::string> PasswordFromFileText(const std::string& text, const std::string& fileName) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return Invalid("the password file " + fileName + " is empty");
  return line;
}

velkor::Result<std::string> ObtainPassword(const PasswordSources& sources) {
  if (sources.file) {
    velkor::Result<std::string> text = sources.readFile(*sources.file);
    if (!text.ok()) return text.status();
    return PasswordFromFileText(text.value(), *sources.file);
  }
  if (sources.environment) {
    if (sources.environment->empty()) return Invalid("VELKOR_PASSWORD is set but empty");
    return *sources.environment;
  }
  if (sources.prompt) {
    std::optional<std::string> typed = sources.prompt();
    if (!typed || typed->empty()) return Invalid("no password was typed");
    return *typed;
  }
  return Invalid("no password: give --password-file FILE or VELKOR_PASSWORD, or run on a terminal to be asked");
}

bool IsPasswordArgument(const std::string& argument) {
  for (const char* form : {"--password", "-p", "--pass", "--pwd"}) {
    std::string name(form);
    if (argument == name || argument.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

}  // namespace velkorctl
