// SPDX-License-Identifier: Apache-2.0
// The fleet board's real parts on Linux: the adb in the folder beside the
// program, as the dialog runs it; the audit where velkorctl keeps it for
// this user; and the user and computer a change is audited under.
#ifndef DORVANE_QT_BOARD_REAL_PARTS_H_
#define DORVANE_QT_BOARD_REAL_PARTS_H_

#include <string>

#include "tool/board/board_parts.h"

namespace dorvane::qt {

// programDirectory: the program's folder, in the local 8-bit encoding.
board::BoardParts RealBoardParts(const std::string& programDirectory);

// "user@computer", for the audit.
std::string AuditedUser();

}  // namespace dorvane::qt

#endif  // DORVANE_QT_BOARD_REAL_PARTS_H_
