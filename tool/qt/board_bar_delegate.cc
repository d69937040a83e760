// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/board_bar_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace dorvane::qt {

namespace {

// Wide enough that "100%" and a short phase stay readable on the bar.
constexpr int kMinimumBarWidth = 96;
const QColor kWarningColour(0xd9, 0x53, 0x4f);

}  // namespace

// A cell with a percentage is drawn in two layers: the ordinary item without its text, then the
// progress bar over it.
void BarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant percent = index.data(kPercentRole);
  if (!percent.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The row's selection and colour stay visible around the bar.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // The text is cleared after initStyleOption, which fills it in from the index; left there, it
  // would be drawn a second time under the bar.
  background.text.clear();
  QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

  QStyleOptionProgressBar bar;
  bar.initFrom(option.widget);
  // initFrom sets rect to the whole widget's, so the cell's rectangle must be assigned after it.
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  // Only the bar is clamped: 130 draws full and -5 empty, while the text is shown as the cell
  // gives it.
  bar.progress = qBound(0, percent.toInt(), 100);
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state |= QStyle::State_Horizontal;
  // An unset role reads as false, so such a cell keeps the normal colour.
  if (index.data(kLowRole).toBool()) bar.palette.setColor(QPalette::Highlight, kWarningColour);
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

QSize BarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // A text 60 wide asks for 76 and gets 96; one 100 wide gets 116.
  if (index.data(kPercentRole).isValid()) size.setWidth(qMax(size.width() + 16, kMinimumBarWidth));
  return size;
}

}  // namespace dorvane::qt
