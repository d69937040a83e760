// The parts of the host layer that are the same on every platform.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host.h"

namespace velkorctl {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> DefaultAuditPath(const std::function<std::optional<std::string>(const char*)>& getenv,
                                            bool windows) {
  auto nonEmpty = [&](const char* name) -> std::optional<std::string> {
    auto value = getenv(name);
    if (value && !value->empty()) return value;
    return std::nullopt;
  };
  if (windows) {
    if (auto local = nonEmpty("LOCALAPPDATA")) return *local + "\\velkor\\audit.db";
    return std::nullopt;
  }
  if (auto data = nonEmpty("XDG_DATA_HOME")) return *data + "/velkor/audit.db";
  if (auto home = nonEmpty("HOME")) return *home + "/.local/share/velkor/audit.db";
  return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

}  // namespace velkorctl
