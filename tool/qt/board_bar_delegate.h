// SPDX-License-Identifier: Apache-2.0
// Draws a list cell as a bar with its text on it: the board's battery and
// job-progress columns. The percentage comes from the cell's kPercentRole
// (none: the cell is drawn as plain text); a figure at or below the cell's
// kLowRole is drawn in the warning colour.
#ifndef DORVANE_QT_BOARD_BAR_DELEGATE_H_
#define DORVANE_QT_BOARD_BAR_DELEGATE_H_

#include <QStyledItemDelegate>

namespace dorvane::qt {

class BarDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The roles a cell keeps its figures in.
  static constexpr int kPercentRole = Qt::UserRole + 1;  // int 0..100
  static constexpr int kLowRole = Qt::UserRole + 2;      // bool: draw as a warning

  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace dorvane::qt

#endif  // DORVANE_QT_BOARD_BAR_DELEGATE_H_
