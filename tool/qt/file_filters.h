// SPDX-License-Identifier: Apache-2.0
// The open-file dialog's type list in Qt's notation. The core gives each
// entry as Windows does: a description shown as it is (which may already
// name its patterns, "Pictures (*.jpg;*.png)") and a pattern list matched
// the Windows way, where "*.*" is every file. Qt reads the patterns from
// the parentheses that end the entry, separated by blanks.
#ifndef DORVANE_QT_FILE_FILTERS_H_
#define DORVANE_QT_FILE_FILTERS_H_

#include <QString>
#include <QStringList>
#include <vector>

#include "tool/core/host.h"

namespace dorvane::qt {

// One Qt name filter per entry, in order: the description without a
// pattern list in parentheses at its end, then " (", the patterns joined by
// blanks with "*.*" as "*", ")".
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

}  // namespace dorvane::qt

#endif  // DORVANE_QT_FILE_FILTERS_H_
