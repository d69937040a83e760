#include "qt/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace dorvane::qt {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace {

LibraryApi g_library;

// One wrapper per member of LibraryApi, with that member's exact type.
template <auto Member, typename Result, typename... Args>
Result CallWaiting(Args... args) {
  WaitCursor waiting;
  return (g_library.*Member)(args...);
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

LibraryApi WithWaitCursor(const LibraryApi& library) {
  g_library = library;
  LibraryApi table = library;
  Wrap<&LibraryApi::Init_Device>(table);
  Wrap<&LibraryApi::Release_Device>(table);
  Wrap<&LibraryApi::ZFY_Devices>(table);
  Wrap<&LibraryApi::GetIDCode>(table);
  Wrap<&LibraryApi::GetZFYInfo>(table);
  Wrap<&LibraryApi::WriteZFYInfo>(table);
  Wrap<&LibraryApi::SyncDevTime>(table);
  Wrap<&LibraryApi::SetMSDC>(table);
  Wrap<&LibraryApi::ReadDeviceResolution>(table);
  Wrap<&LibraryApi::ReadDeviceBatteryDumpEnergy>(table);
  Wrap<&LibraryApi::VELKOR_API_SendMsg>(table);
  Wrap<&LibraryApi::VELKOR_API_RecvMsg>(table);
  Wrap<&LibraryApi::VELKOR_API_CMD>(table);
  return table;
}

}  // namespace dorvane::qt
