// SPDX-License-Identifier: Apache-2.0
// The core's byte strings as Qt strings and back. The core's texts are in
// the ANSI code page, which on Linux is UTF-8; Qt 6 reads and writes its
// local 8-bit encoding as UTF-8 there too.
#ifndef DORVANE_QT_ANSI_TEXT_H_
#define DORVANE_QT_ANSI_TEXT_H_

#include <QString>
#include <string>

#include "tool/core/code_page.h"

namespace dorvane::qt {

// The code page of the texts below.
inline constexpr CodePage kAnsiCodePage = CodePage::kUtf8;

QString FromAnsi(const std::string& text);
std::string ToAnsi(const QString& text);

}  // namespace dorvane::qt

#endif  // DORVANE_QT_ANSI_TEXT_H_
