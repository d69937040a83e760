// Starting the bridge tool on Windows: shell execution with the verb "open",
// hidden, in the tool's folder. The process handle is kept only as long as
// the caller waits for the program; a launch that is not awaited closes it
// at once and the program runs on by itself.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/hidden_start_win32.h"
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

LaunchResult LaunchCapturingOutput(const LaunchRequest& request, std::string* output) {
  LaunchResult result;
  if (output != nullptr) output->clear();
  const auto limit = request.waitLimit.value_or(std::chrono::milliseconds(0));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string file = request.directory.empty() ? request.program : request.directory + PathSeparator() + request.program;

  // Standard output on a pipe of ours (only the program's end inheritable),
  // its input and error on the null device.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &inheritable, 0)) return result;
  UniqueHandle outRead(r), outWrite(w);
  if (!::SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0)) return result;
  UniqueHandle nul(::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));

  STARTUPINFOA startup = HiddenStartup(nul.get(), outWrite.get(), nul.get());

  // The program by its full path, so that no search can find another file
  // of that name; the line starts with the quoted name, as programs expect.
  std::string line = "\"" + file + "\"";
  if (!request.argumentLine.empty()) line += " " + request.argumentLine;
  std::vector<char> mutableLine = WritableLine(line);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessA(file.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        request.directory.empty() ? nullptr : request.directory.c_str(), &startup, &started)) {
    return result;
  }
  result.started = true;
  UniqueHandle thread(started.hThread);
  UniqueHandle process(started.hProcess);
  outWrite.Close();  // the output ends when the program (and what it started) has gone

  // An anonymous pipe cannot be waited on with a time limit: look every few
  // milliseconds, until the output ends, the limit passes, or the program
  // has ended and nothing more is waiting.
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(outRead.get(), nullptr, 0, nullptr, &available, nullptr)) break;
    if (available > 0) {
      char chunk[4096];
      DWORD got = 0;
      DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(sizeof chunk));
      if (!::ReadFile(outRead.get(), chunk, wanted, &got, nullptr) || got == 0) break;
      if (output != nullptr) output->append(chunk, got);
      continue;
    }
    if (::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      if (::PeekNamedPipe(outRead.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) continue;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    ::Sleep(5);
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  DWORD waitMs = left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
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
