// SPDX-License-Identifier: Apache-2.0
// The program icon (icon resource 128 on Windows): a body-worn camera, dark
// housing, a lens and a red recording light, drawn at the usual sizes.
#ifndef DORVANE_QT_PROGRAM_ICON_H_
#define DORVANE_QT_PROGRAM_ICON_H_

#include <QIcon>
#include <QImage>

namespace dorvane::qt {

// The size of a standard (big) icon, and of an icon control showing it.
inline constexpr int kStandardIconSize = 32;

// The icon drawn at one size (square, transparent background).
QImage DrawProgramIcon(int size);

// 16, 24, 32, 48, 64 and 256 pixels.
QIcon ProgramIcon();

}  // namespace dorvane::qt

#endif  // DORVANE_QT_PROGRAM_ICON_H_
