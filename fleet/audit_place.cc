// SPDX-License-Identifier: Apache-2.0
#include "fleet/audit_place.h"

namespace velkor::fleet {

// Tries the platform's variables in a fixed order and joins the database's tail to the first
// non-empty value; getenv and windows are passed in, so either platform's branch can be run on the
// other, and nothing here touches the disk.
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

}  // namespace velkor::fleet
