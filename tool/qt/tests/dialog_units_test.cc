// SPDX-License-Identifier: Apache-2.0
// Dialog units to pixels: the base units from the font's metrics and the
// rounding of each converted value.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <climits>

#include "tool/core/dialog_layout.h"
#include "tool/qt/dialog_units.h"

namespace dorvane::qt {
namespace {

struct BaseUnitsCase {
  int sampleWidth, fontHeight;
  int x, y;
};

TEST(DialogUnitsTest, BaseUnitsAreHalfTheRoundedUpTwentySixthOfTheSample) {
  const BaseUnitsCase cases[] = {
      {0, 0, 0, 0},       // no font
      {25, 10, 0, 10},    // under one average character: (0 + 1) / 2
      {26, 10, 1, 10},    // (1 + 1) / 2
      {311, 13, 6, 13},   // 11 -> 6
      {337, 13, 6, 13},   // 12 -> 6: the division truncates first
      {338, 15, 7, 15},   // 13 -> 7
      {364, 16, 7, 16},   // 14 -> 7
  };
  for (const BaseUnitsCase& c : cases) {
    SCOPED_TRACE(c.sampleWidth);
    const DialogBaseUnits units = BaseUnitsFromMetrics(c.sampleWidth, c.fontHeight);
    EXPECT_EQ(units.x, c.x);
    EXPECT_EQ(units.y, c.y);
  }
}

struct MulDivCase {
  int number, numerator, denominator, result;
};

TEST(DialogUnitsTest, MulDivRoundsHalvesAwayFromZeroWithoutOverflow) {
  const MulDivCase cases[] = {
      {50, 6, 4, 75},     // the classic 50x14 button is 75x23 pixels at 6x13
      {14, 13, 8, 23},    // 22.75
      {1, 6, 4, 2},       // 1.5 rounds up
      {-1, 6, 4, -2},     // -1.5 rounds away from zero
      {1, 5, 4, 1},       // 1.25
      {3, 5, 8, 2},       // 1.875
      {7, 0, 4, 0},
      {7, 3, 0, -1},      // no denominator
      {INT_MAX, 2, 4, 1073741824},  // the product needs 64 bits
  };
  for (const MulDivCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "*" + std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
  }
}

TEST(DialogUnitsTest, PositionAndSizeAreEachConvertedOnTheirOwn) {
  const DialogBaseUnits units{6, 13};
  // The password box at 67,17, 77x14: its right edge is 101 + 116 = 217,
  // not the 216 that converting 67 + 77 would give.
  EXPECT_EQ(DluToPixels(units, 67, 17, 77, 14), QRect(101, 28, 116, 23));
  EXPECT_EQ(DluToPixels(units, kDialogWidth, kDialogHeight), QSize(338, 626));
}

TEST(DialogUnitsTest, TheDialogFontIsNinePointsAndHasTheChineseLabels) {
  const QFont font = DialogFont();
  EXPECT_EQ(font.pointSize(), kDialogFontPoints);
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei"));
  const QFontMetrics metrics(font);
  for (QChar c : QStringLiteral("密码登录设备信息电池电量")) EXPECT_TRUE(metrics.inFont(c)) << c.unicode();

  const DialogBaseUnits units = BaseUnitsOf(font);
  EXPECT_EQ(units.y, metrics.height());
  EXPECT_EQ(units.x, (metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample)) / 26 + 1) / 2);
}

}  // namespace
}  // namespace dorvane::qt
