// SPDX-License-Identifier: Apache-2.0
// Where the audit database lives by default, the same for every front end
// of one user: $XDG_DATA_HOME/velkor/audit.db (falling back to
// ~/.local/share) on POSIX, %LOCALAPPDATA%\velkor\audit.db on Windows.
#ifndef VELKOR_FLEET_AUDIT_PLACE_H_
#define VELKOR_FLEET_AUDIT_PLACE_H_

#include <functional>
#include <optional>
#include <string>

namespace velkor::fleet {

// getenv gives a variable's value (nullopt when unset); an empty value
// counts as unset. nullopt when none of the variables is set.
std::optional<std::string> DefaultAuditPath(const std::function<std::optional<std::string>(const char*)>& getenv,
                                            bool windows);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_AUDIT_PLACE_H_
