// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/ansi_text.h"

namespace dorvane::qt {

// Converts between byte strings and QString through Qt's local 8-bit encoding; the explicit length
// keeps embedded zero bytes.
QString FromAnsi(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToAnsi(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace dorvane::qt
