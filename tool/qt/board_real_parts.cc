// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/board_real_parts.h"

#include <pwd.h>
#include <unistd.h>

#include <QString>
#include <QSysInfo>
#include <cstdlib>
#include <optional>

#include "fleet/audit_place.h"
#include "platform/env.h"

namespace dorvane::qt {

namespace {

// The account's name from the password database, which a changed $USER
// cannot fake; the variable only where the database has no entry.
std::string UserName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  return "uid " + std::to_string(::geteuid());
}

}  // namespace

std::string AuditedUser() { return UserName() + "@" + QSysInfo::machineHostName().toStdString(); }

board::BoardParts RealBoardParts(const std::string& programDirectory) {
  const std::optional<std::string> audit = velkor::fleet::DefaultAuditPath(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      /*windows=*/false);
  return board::MakeAdbBoardParts(velkor::platform::DefaultEnv(), velkor::AdbBesideProgram(programDirectory, '/'),
                                  audit.value_or(""), AuditedUser());
}

}  // namespace dorvane::qt
