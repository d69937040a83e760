// SPDX-License-Identifier: Apache-2.0
// The fleet board's real parts on this computer, from the facts only the
// OS knows: adb in the adb folder beside the program (where the dialog runs
// it), the audit in the user's default place (shared with velkorctl), and
// who changes ("user@computer") for the audit's rows.
#ifndef DORVANE_WIN32_REAL_BOARD_PARTS_H_
#define DORVANE_WIN32_REAL_BOARD_PARTS_H_

#include <string>

#include "tool/board/board_parts.h"

namespace dorvane::win32 {

// "user@computer" in UTF-8; a name the system does not tell is "unknown".
std::string HostUserName();
// %LOCALAPPDATA%\velkor\audit.db in UTF-8; "" when the variables that
// place it are unset (the board then refuses every change).
std::string DefaultAuditPlace();
board::BoardParts MakeRealBoardParts();

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_REAL_BOARD_PARTS_H_
