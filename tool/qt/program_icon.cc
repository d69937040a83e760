// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dorvane::qt {

QImage DrawProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);

  // Housing, upright, with a clip at the top.
  painter.setPen(QPen(QColor(0x10, 0x18, 0x24), 1.0));
  painter.setBrush(QColor(0x2b, 0x3a, 0x4f));
  painter.drawRoundedRect(QRectF(6.5, 3.5, 19, 26), 4, 4);
  painter.setBrush(QColor(0x5c, 0x6f, 0x87));
  painter.drawRoundedRect(QRectF(11.5, 1.5, 9, 3), 1, 1);

  // Lens: a ring and the glass with a highlight.
  painter.setBrush(QColor(0x0c, 0x0f, 0x14));
  painter.drawEllipse(QPointF(16, 13), 6.5, 6.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2e, 0x7d, 0xd1));
  painter.drawEllipse(QPointF(16, 13), 4, 4);
  painter.setBrush(QColor(255, 255, 255, 190));
  painter.drawEllipse(QPointF(14.6, 11.6), 1.3, 1.3);

  // Recording light and a badge stripe.
  painter.setBrush(QColor(0xe5, 0x39, 0x35));
  painter.drawEllipse(QPointF(21.5, 24.5), 2, 2);
  painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
  painter.drawRect(QRectF(9.5, 23.5, 7, 2));
  return image;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 256}) icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
  return icon;
}

}  // namespace dorvane::qt
