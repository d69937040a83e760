// SPDX-License-Identifier: Apache-2.0
// Starting programs on Windows. The bridge tool as the C interface has
// always started it: shell execution with the verb "open", hidden, in the
// tool's folder, the process handle kept only as long as the caller waits
// for it. And a program whose output is wanted: CreateProcess with its
// standard output and error on pipes of ours, and our environment without
// our secrets. Past its limit a program is left to run on (there are no
// zombies on Windows); our handles close.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/win32/child_environment_win32.h"
#include "platform/win32/hidden_start_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_env.h"
#include "platform/win32/windows_error.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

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

// The program by its full path in its folder, so that no search (of the
// current folder or PATH) can find another file of that name.
std::string FileOf(const Program& program) {
  return program.directory.empty() ? program.program : program.directory + "\\" + program.program;
}

DWORD WaitMilliseconds(milliseconds limit) {
  if (limit.count() <= 0) return 0;
  return static_cast<DWORD>(std::min<long long>(limit.count(), INFINITE - 1));
}

// What is read after the program ended, at most, from a pipe that a
// process it started keeps writing to.
constexpr size_t kDrainLimit = 2 * kLaunchOutputLimit;

// What is left until the deadline, rounded up: a wait ends at its deadline,
// never a moment before it.
milliseconds LeftUntil(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

// The exception an exit code stands for when a crash ended the program (all
// a parent sees of it); nullopt for an ordinary exit code.
std::optional<std::string> ExceptionOf(DWORD code) {
  struct Named {
    DWORD code;
    const char* name;
  };
  static const Named kExceptions[] = {
      {0xC0000005, "an access violation"}, {0xC000001D, "an illegal instruction"}, {0xC0000094, "a division by zero"},
      {0xC00000FD, "a stack overflow"},    {0xC0000409, "a stack buffer overrun"}, {0xC0000374, "a heap corruption"},
      {0xC0000135, "a missing DLL"},       {0x80000003, "a breakpoint"},
  };
  for (const Named& named : kExceptions) {
    if (named.code == code) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code));
      return std::string(named.name) + " (0x" + hex + ")";
    }
  }
  return std::nullopt;
}

// How the ended process ended: its exit code, or the crash it stands for.
LaunchOutcome EndOf(HANDLE process, std::string output, std::string errors) {
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  if (std::optional<std::string> exception = ExceptionOf(code)) {
    LaunchOutcome outcome = LaunchOutcome::Signalled(*exception);
    outcome.output = std::move(output);
    outcome.errors = std::move(errors);
    return outcome;
  }
  return LaunchOutcome::Exited(static_cast<int>(code), std::move(output), std::move(errors));
}

// Starts the program by shell execution; the process handle when it
// started (it may be null for a program the shell handed elsewhere).
// Shell execution takes no environment of its own: the program gets the
// process's. So a host that holds a secret in its environment takes it out
// of its own (velkorctl does so at its start); only CreateProcess below
// can be handed an environment without it.
Result<UniqueHandle> ShellStart(const Program& program) {
  const std::string file = FileOf(program);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS: we decide when the handle closes. NO_UI: a missing
  // program fails the call instead of showing a message box. NOASYNC: the
  // launch is complete when the call returns, whatever the thread does next.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = program.argumentLine.c_str();
  info.lpDirectory = program.directory.empty() ? nullptr : program.directory.c_str();
  info.nShow = SW_HIDE;
  BOOL executed;
  DWORD error;
  {
    ComForShellExecute com;
    executed = ::ShellExecuteExA(&info);
    error = ::GetLastError();
  }
  UniqueHandle process(info.hProcess);
  // Above 32 means started, as for ShellExecute; at or below it, hInstApp
  // is the shell's own error number, which matches the system's.
  if (!executed || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32) {
    if (error == ERROR_SUCCESS) error = static_cast<DWORD>(reinterpret_cast<INT_PTR>(info.hInstApp));
    return WindowsError(file, error);
  }
  return process;
}

Status MakePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &inheritable, 0)) return WindowsError("making a pipe", ::GetLastError());
  readEnd.Reset(r);
  writeEnd.Reset(w);
  // Our end stays ours.
  if (!::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
    return WindowsError("making a pipe", ::GetLastError());
  }
  return Status::Ok();
}

// One of the program's output pipes and what of it is kept.
struct Stream {
  UniqueHandle pipe;
  std::string kept;

  // Reads some of what waits in the pipe now: the count read, 0 when
  // nothing waits. The pipe closes at the end of the output or on a
  // failure.
  size_t ReadWaiting() {
    if (!pipe.valid()) return 0;
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
      pipe.Close();  // every writer has closed its end
      return 0;
    }
    if (available == 0) return 0;
    char chunk[4096];
    DWORD got = 0;
    DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(sizeof chunk));
    if (!::ReadFile(pipe.get(), chunk, wanted, &got, nullptr) || got == 0) {
      pipe.Close();
      return 0;
    }
    size_t room = kLaunchOutputLimit - std::min(kept.size(), kLaunchOutputLimit);
    kept.append(chunk, std::min<size_t>(room, got));
    return got;
  }
};

}  // namespace

Status WindowsEnv::StartProgram(const Program& program) {
  // The handle closes at once: the program runs on by itself.
  Result<UniqueHandle> started = ShellStart(program);
  return started.ok() ? Status::Ok() : started.status();
}

Result<LaunchOutcome> WindowsEnv::RunProgram(const Program& program, milliseconds limit) {
  Result<UniqueHandle> started = ShellStart(program);
  if (!started.ok()) return started.status();
  const UniqueHandle& process = started.value();
  // Without a handle there is nothing to wait for: it counts as having ended.
  if (!process.valid()) return LaunchOutcome::Exited(0);
  if (::WaitForSingleObject(process.get(), WaitMilliseconds(limit)) != WAIT_OBJECT_0) return LaunchOutcome::TimedOut();
  return EndOf(process.get(), {}, {});
}

Result<LaunchOutcome> WindowsEnv::RunProgramCapturingOutput(const Program& program, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const std::string file = FileOf(program);

  // Standard output and error on pipes of ours (only the program's ends
  // inheritable), its input on the null device.
  Stream output, errors;
  UniqueHandle outputWrite, errorsWrite;
  if (Status made = MakePipe(output.pipe, outputWrite); !made.ok()) return made;
  if (Status made = MakePipe(errors.pipe, errorsWrite); !made.ok()) return made;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle nul(::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));
  STARTUPINFOA startup = HiddenStartup(nul.get(), outputWrite.get(), errorsWrite.get());

  // The line starts with the quoted name, as programs expect. Given by its
  // folder the program is started by its full path; without one, by name,
  // which CreateProcess looks up the usual way (a name given as the
  // application is never looked up).
  std::string line = "\"" + file + "\"";
  if (!program.argumentLine.empty()) line += " " + program.argumentLine;
  std::vector<char> mutableLine = WritableLine(line);
  const bool inFolder = !program.directory.empty();
  std::wstring environment = ChildEnvironmentBlock();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessA(inFolder ? file.c_str() : nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        inFolder ? program.directory.c_str() : nullptr, &startup, &started)) {
    return WindowsError(file, ::GetLastError());
  }
  UniqueHandle thread(started.hThread);
  UniqueHandle process(started.hProcess);
  // Each output ends when the program (and what it started) has gone.
  outputWrite.Close();
  errorsWrite.Close();

  // An anonymous pipe cannot be waited on with a time limit: look every few
  // milliseconds, until the outputs end, the limit passes, or the program
  // has ended and nothing more is waiting (a server it started may keep
  // the pipes open).
  for (;;) {
    const bool read = output.ReadWaiting() + errors.ReadWaiting() > 0;
    if (::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      // What it wrote just before it ended; at most kDrainLimit from a
      // process it started that goes on writing.
      for (size_t drained = 0, now = 1; now > 0 && drained < kDrainLimit; drained += now) {
        now = output.ReadWaiting() + errors.ReadWaiting();
      }
      return EndOf(process.get(), std::move(output.kept), std::move(errors.kept));
    }
    // Checked on every round: a program that writes without end still ends
    // the wait at the limit.
    if (Clock::now() >= deadline) break;
    if (read) continue;
    if (!output.pipe.valid() && !errors.pipe.valid()) {
      // Both outputs ended: only the program's end is left to wait for.
      if (::WaitForSingleObject(process.get(), WaitMilliseconds(LeftUntil(deadline))) == WAIT_OBJECT_0) {
        return EndOf(process.get(), std::move(output.kept), std::move(errors.kept));
      }
      break;
    }
    ::Sleep(5);
  }
  LaunchOutcome outcome = LaunchOutcome::TimedOut();
  outcome.output = std::move(output.kept);
  outcome.errors = std::move(errors.kept);
  return outcome;
}

}  // namespace velkor::platform
