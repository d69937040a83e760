// SPDX-License-Identifier: Apache-2.0
// Answers the modal boxes that the dialog opens while nobody sits at the
// screen (a scripted run, the tests): every so often it looks for a modal
// window other than the main dialog, reports it and closes it: a message
// box with its OK button, a file dialog cancelled, any other dialog
// accepted. It runs on its own timer, so it also works while a click is
// still inside the handler that opened the box.
#ifndef DORVANE_QT_MODAL_WATCHER_H_
#define DORVANE_QT_MODAL_WATCHER_H_

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QDialog;
class QWidget;

namespace dorvane::qt {

class ModalWatcher : public QObject {
  Q_OBJECT

 public:
  // seen is called with each box before it is closed; main is the main
  // dialog, never closed by the watcher.
  ModalWatcher(QWidget* main, std::function<void(QDialog& box)> seen, int intervalMs = 50);

 private:
  void Look();

  QWidget* main_;
  std::function<void(QDialog&)> seen_;
  QTimer timer_;
};

// The text a message box shows; "" for another dialog.
QString BoxText(const QDialog& box);

}  // namespace dorvane::qt

#endif  // DORVANE_QT_MODAL_WATCHER_H_
