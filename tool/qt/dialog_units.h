// SPDX-License-Identifier: Apache-2.0
// Dialog units to pixels, the way Windows places the controls of a dialog
// template: the horizontal base unit is the average character width of the
// dialog font, the vertical one its character height; a dialog unit is a
// quarter of the first and an eighth of the second.
#ifndef DORVANE_QT_DIALOG_UNITS_H_
#define DORVANE_QT_DIALOG_UNITS_H_

#include <QFont>
#include <QRect>
#include <QSize>

namespace dorvane::qt {

struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

// The text whose width gives the average character width.
inline constexpr char kAverageWidthSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// From the width of kAverageWidthSample and the font's height (ascent plus
// descent): x = (width / 26 + 1) / 2, y = height, in integer arithmetic.
DialogBaseUnits BaseUnitsFromMetrics(int sampleWidth, int fontHeight);

// The base units of a font, measured with its metrics on the default screen.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// number * numerator / denominator rounded to the nearest integer, halves
// away from zero, computed without overflow; -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// Each coordinate and extent is converted on its own, as the dialog manager
// does when it creates the controls.
int DluToPixelsX(const DialogBaseUnits& units, int dlu);
int DluToPixelsY(const DialogBaseUnits& units, int dlu);
QRect DluToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);
QSize DluToPixels(const DialogBaseUnits& units, int width, int height);

// The font of Dorvane's dialogs on this platform: Windows uses "MS Shell
// Dlg" at 9 points; here a font that has the Chinese labels, at 9 points.
QFont DialogFont();

}  // namespace dorvane::qt

#endif  // DORVANE_QT_DIALOG_UNITS_H_
