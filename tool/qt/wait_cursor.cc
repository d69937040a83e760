// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace dorvane::qt {

namespace {
int g_quietWork = 0;  // the QuietWork scopes under way (the user-interface thread's)
}  // namespace

WaitCursor::WaitCursor() : shown_(!QuietWork::UnderWay()) {
  if (shown_) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
WaitCursor::~WaitCursor() {
  if (shown_) QApplication::restoreOverrideCursor();
}

QuietWork::QuietWork() { ++g_quietWork; }
QuietWork::~QuietWork() { --g_quietWork; }
bool QuietWork::UnderWay() { return g_quietWork > 0; }

namespace {

LibraryApi g_library;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

// Eats the user's input for as long as it exists.
class InputSwallower : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return IsUserInput(event->type()) || QObject::eventFilter(watched, event);
  }
};


// One wrapper per member of LibraryApi, with that member's exact type.
template <auto Member, typename Result, typename... Args>
Result CallWaiting(Args... args) {
  WaitCursor waiting;
  Result result = (g_library.*Member)(args...);
  DropQueuedInput();
  return result;
}

template <auto Member, typename Result, typename... Args>
constexpr auto WrapperFor(Result (*)(Args...)) {
  return &CallWaiting<Member, Result, Args...>;
}

template <auto Member>
void Wrap(LibraryApi& table) {
  table.*Member = WrapperFor<Member>(table.*Member);
}

}  // namespace

// Clicks and keys made while a call blocked wait in the window system's
// queue; delivered afterwards, they would run commands the user saw no
// button for (a second read, an unintended clock sync).
void DropQueuedInput() {
  if (QCoreApplication::instance() == nullptr || QuietWork::UnderWay()) return;
  InputSwallower swallower;
  QCoreApplication::instance()->installEventFilter(&swallower);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(&swallower);
}

LibraryApi WithWaitCursor(const LibraryApi& library) {
  g_library = library;
  LibraryApi table = library;
  Wrap<&LibraryApi::Init_Device>(table);
  Wrap<&LibraryApi::Release_Device>(table);
  Wrap<&LibraryApi::ZFY_Devices>(table);
  Wrap<&LibraryApi::ZFY_Connect>(table);
  Wrap<&LibraryApi::GetIDCode>(table);
  Wrap<&LibraryApi::GetZFYInfo>(table);
  Wrap<&LibraryApi::WriteZFYInfo>(table);
  Wrap<&LibraryApi::SyncDevTime>(table);
  Wrap<&LibraryApi::SetMSDC>(table);
  Wrap<&LibraryApi::ReadDeviceResolution>(table);
  Wrap<&LibraryApi::ReadDeviceBatteryDumpEnergy>(table);
  Wrap<&LibraryApi::VELKOR_API_SendMsg>(table);
  Wrap<&LibraryApi::VELKOR_API_RecvMsg>(table);
  return table;
}

}  // namespace dorvane::qt
