// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/about_box.h"

#include <QLabel>
#include <QPushButton>

#include "tool/core/texts.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/dialog_units.h"
#include "tool/qt/program_icon.h"

namespace dorvane::qt {

// Builds the whole about box in its constructor, from a fixed template. Positions and sizes in
// dialog units become pixels through the base units of the dialog's font, while the icon keeps its
// pixel size. The box owns its three controls as their Qt parent, and the plain pointers kept in
// the members serve the accessors.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  // Set before the base units are measured, since they come from this font.
  setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(font());
  setWindowTitle(FromAnsi(kAboutCaption));
  setWindowIcon(ProgramIcon());

  // An icon control takes the icon's own size, the standard 32 by 32.
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(kStandardIconSize, kStandardIconSize));
  icon->setGeometry(QRect(QPoint(DluToPixelsX(units, 14), DluToPixelsY(units, 14)),
                          QSize(kStandardIconSize, kStandardIconSize)));
  icon_ = icon;

  auto* label = new QLabel(FromAnsi(kAboutText), this);
  label->setTextFormat(Qt::PlainText);  // no mnemonic, no markup
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(DluToPixels(units, 42, 14, 114, 8));
  label_ = label;

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  // Enter presses this button.
  ok->setDefault(true);
  ok->setGeometry(DluToPixels(units, 113, 41, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok_ = ok;

  // A modal frame: not resizable.
  setFixedSize(DluToPixels(units, 170, 62));
  setModal(true);
}

}  // namespace dorvane::qt
