// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/file_filters.h"

#include "tool/qt/ansi_text.h"

namespace dorvane::qt {

namespace {

// The description less a trailing "(...)" that holds only patterns (no
// blank between them is needed: Windows separates them with ';').
QString WithoutPatternList(const QString& description) {
  const QString trimmed = description.trimmed();
  if (!trimmed.endsWith(u')')) return trimmed;
  const qsizetype open = trimmed.lastIndexOf(u'(');
  if (open < 0) return trimmed;
  // The length leaves out both parentheses: for "A (*.b)" the size is 7 and open is 2, so mid(3,
  // 3) gives "*.b".
  const QString inside = trimmed.mid(open + 1, trimmed.size() - open - 2);
  // Without a wildcard the parentheses belong to the description, as in "Pictures (old)", and
  // stay.
  if (!inside.contains(u'*') && !inside.contains(u'?')) return trimmed;
  return trimmed.left(open).trimmed();
}

}  // namespace

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList result;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) {
      const QString text = FromAnsi(pattern).trimmed();
      if (text.isEmpty()) continue;
      // Qt takes the dot in "*.*" literally, so a file named README would be missing from the
      // list.
      patterns << (text == QLatin1String("*.*") ? QStringLiteral("*") : text);
    }
    // An entry whose patterns are all blank shows every file rather than ending in empty
    // parentheses.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    QString name = WithoutPatternList(FromAnsi(filter.description));
    // An empty description gives just "(*.jpg *.png)", with no leading blank.
    if (!name.isEmpty()) name += u' ';
    result << name + u'(' + patterns.join(u' ') + u')';
  }
  return result;
}

}  // namespace dorvane::qt
