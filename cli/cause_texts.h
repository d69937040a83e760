// SPDX-License-Identifier: Apache-2.0
// velkorctl's words for each velkor::Cause: one table, used wherever a
// recorder's or adb's failure is shown. The failure's own message (adb's,
// the OS's, the recorder's words) follows as the detail.
#ifndef VELKORCTL_CAUSE_TEXTS_H_
#define VELKORCTL_CAUSE_TEXTS_H_

#include <optional>
#include <string>

#include "base/status.h"

namespace velkorctl {

// "wrong password", "adb is not installed or not found", ...
const char* CauseText(velkor::Cause cause);

// The cause whose CauseName is name (as the audit keeps it); nullopt for a
// name no cause has.
std::optional<velkor::Cause> CauseNamed(const std::string& name);

// "TEXT: MESSAGE", or TEXT alone when the message is empty or says the
// same; "" for an ok status.
std::string FailureText(const velkor::Status& status);

}  // namespace velkorctl

#endif  // VELKORCTL_CAUSE_TEXTS_H_
