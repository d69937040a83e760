// SPDX-License-Identifier: Apache-2.0
// The about box, template 100: caption "关于 Dorvane", 170 by 62 dialog
// units, the program icon at 14,14, the version label at 42,14 (114x8) and
// the default button 1 "确定" at 113,41 (50x14), which closes it.
#ifndef DORVANE_QT_ABOUT_BOX_H_
#define DORVANE_QT_ABOUT_BOX_H_

#include <QDialog>

namespace dorvane::qt {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent);

  QWidget* Icon() const { return icon_; }
  QWidget* Label() const { return label_; }
  QWidget* OkButton() const { return ok_; }

 private:
  QWidget* icon_;
  QWidget* label_;
  QWidget* ok_;
};

}  // namespace dorvane::qt

#endif  // DORVANE_QT_ABOUT_BOX_H_
