// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "tool/core/dialog_layout.h"

namespace dorvane::qt {

// Converts dialog units to pixels in two steps: base units are taken from a font, then each
// coordinate is scaled by them through MulDiv. BaseUnitsOf does the measuring and passes plain
// numbers here, so this arithmetic needs no font. The sample has 52 letters, so a 26th of its
// width is twice the average, and adding 1 before halving rounds up: 364 gives 14 and then 7, 390
// gives 15 and then 8.
DialogBaseUnits BaseUnitsFromMetrics(int sampleWidth, int fontHeight) {
  DialogBaseUnits units;
  units.x = (sampleWidth / 26 + 1) / 2;
  units.y = fontHeight;
  return units;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  return BaseUnitsFromMetrics(metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample)), metrics.height());
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // Widened before multiplying, as two large ints can exceed 32 bits.
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = std::llabs(product);
  const std::int64_t divisor = std::llabs(static_cast<std::int64_t>(denominator));
  // Rounding works on magnitudes, so both signs behave alike: -3 * 2 / 4 becomes (6 + 2) / 4 = 2,
  // returned as -2.
  const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
  return static_cast<int>(negative ? -rounded : rounded);
}

int DluToPixelsX(const DialogBaseUnits& units, int dlu) { return MulDiv(dlu, units.x, 4); }
int DluToPixelsY(const DialogBaseUnits& units, int dlu) { return MulDiv(dlu, units.y, 8); }

QRect DluToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // With units.x at 7, an x and a width of 3 each become 5, so the right edge lies at 10, though 6
  // units alone convert to 11.
  return QRect(DluToPixelsX(units, x), DluToPixelsY(units, y), DluToPixelsX(units, width),
               DluToPixelsY(units, height));
}

QSize DluToPixels(const DialogBaseUnits& units, int width, int height) {
  return QSize(DluToPixelsX(units, width), DluToPixelsY(units, height));
}

QFont DialogFont() {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  // The first of these that is installed; Windows' own dialog fonts last,
  // for a desktop that has them.
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Source Han Sans SC"), QStringLiteral("Microsoft YaHei"),
                    QStringLiteral("SimSun")});
  font.setPointSize(kDialogFontPoints);
  return font;
}

}  // namespace dorvane::qt
