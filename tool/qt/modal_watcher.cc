// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/modal_watcher.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace dorvane::qt {

ModalWatcher::ModalWatcher(QWidget* main, std::function<void(QDialog&)> seen, int intervalMs)
    : main_(main), seen_(std::move(seen)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Look);
  timer_.start();
}

void ModalWatcher::Look() {
  QWidget* modal = QApplication::activeModalWidget();
  // A modal window that is not visible yet is left for a later tick.
  if (modal == nullptr || modal == main_ || !modal->isVisible()) return;
  auto* box = qobject_cast<QDialog*>(modal);
  if (box == nullptr) return;
  // The callback may close or even delete the box. QPointer turns null on deletion, so the test
  // after the call keeps a dead box from being touched.
  QPointer<QDialog> alive(box);
  if (seen_) seen_(*box);
  if (!alive || !alive->isVisible()) return;
  if (auto* message = qobject_cast<QMessageBox*>(alive.data())) {
    // Clicking makes the box's exec() return QMessageBox::Ok, which a plain accept() would not. A
    // message box without an OK button falls through to accept() below.
    if (QAbstractButton* ok = message->button(QMessageBox::Ok)) {
      ok->click();
      return;
    }
  }
  // Nobody chooses a file: a file dialog is cancelled.
  if (qobject_cast<QFileDialog*>(alive.data()) != nullptr) {
    alive->reject();
  } else {
    alive->accept();
  }
}

QString BoxText(const QDialog& box) {
  // Only the main text is returned, without any informative or detailed text.
  if (const auto* message = qobject_cast<const QMessageBox*>(&box)) return message->text();
  return QString();
}

}  // namespace dorvane::qt
