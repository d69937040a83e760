// Starting the bridge tool on Windows: shell execution with the verb "open",
// hidden, in the tool's folder. The process handle is kept only as long as
// the caller waits for the program; a launch that is not awaited closes it
// at once and the program runs on by itself.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/unique_handle_win32.h"

namespace velkor::platform {
namespace {

// Shell execution may hand the work to shell extensions, which want COM on
// the calling thread. Leaves a thread that already had COM as it was.
class ComForShellExecute {
 public:
  ComForShellExecute()
      : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComForShellExecute() {
    if (initialized_) ::CoUninitialize();
  }
  ComForShellExecute(const ComForShellExecute&) = delete;
  ComForShellExecute& operator=(const ComForShellExecute&) = delete;

 private:
  bool initialized_;
};

}  // namespace

LaunchResult Launch(const LaunchRequest& request) {
  LaunchResult result;
  // The program by its full path in the tool's folder, so that no search
  // (of the current folder or PATH) can find another file of that name.
  std::string file = request.directory.empty() ? request.program : request.directory + PathSeparator() + request.program;

  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS: we decide when the handle closes. NO_UI: a missing
  // program fails the call instead of showing a message box. NOASYNC: the
  // launch is complete when the call returns, whatever the thread does next.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = request.argumentLine.c_str();
  info.lpDirectory = request.directory.empty() ? nullptr : request.directory.c_str();
  info.nShow = SW_HIDE;

  BOOL executed;
  {
    ComForShellExecute com;
    executed = ::ShellExecuteExA(&info);
  }
  UniqueHandle process(info.hProcess);
  // Above 32 means started, as for ShellExecute.
  result.started = executed && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
  if (!result.started || !request.waitLimit || !process.valid()) return result;

  // There are no zombies on Windows: past the limit the program is left to
  // run on, and closing our handle is all that is needed.
  auto limit = request.waitLimit->count();
  DWORD waitMs = limit <= 0 ? 0 : limit >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(limit);
  if (::WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0) {
    result.finished = true;
    DWORD code = 0;
    if (::GetExitCodeProcess(process.get(), &code)) result.exitCode = static_cast<int>(code);
  }
  return result;
}

const char* BridgeToolFileName() { return "adb.exe"; }

char PathSeparator() { return '\\'; }

}  // namespace velkor::platform
