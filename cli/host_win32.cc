// SPDX-License-Identifier: Apache-2.0
// The host layer on Windows. Every text that crosses it is UTF-8: the
// arguments, the environment, the user's name and file names go through the
// wide (UTF-16) calls, since the ANSI ones see only what the ANSI code page
// can hold, and SQLite and std::filesystem::u8path take UTF-8.
#include <windows.h>  // before shellapi.h, which needs its types

#include <io.h>
#include <shellapi.h>
#include <stdlib.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <iostream>
#include <memory>

#include "exit_code.h"
#include "host.h"
#include "platform/win32/child_environment_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_error.h"

namespace velkorctl {
namespace {

std::string Utf8(const wchar_t* wide, int length) {
  if (length == 0) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr, nullptr);
  return text;
}

std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), static_cast<int>(wide.size())); }

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

velkor::Status SystemFailure(DWORD error) {
  return velkor::Status::Failure(velkor::Cause::kSystem, velkor::platform::ErrorText(error));
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);  // what the C runtime made of it
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide.get()[i], static_cast<int>(wcslen(wide.get()[i]))));
  return arguments;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wideName = Wide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, and empty
    }
    if (size < value.size()) {
      value.resize(size);
      return Utf8(value);
    }
    value.resize(size);  // the size it needs, its null included
  }
}

std::optional<std::string> TakeEnvironmentValue(const char* name) {
  std::optional<std::string> value = EnvironmentValue(name);
  if (value) velkor::platform::RemoveFromOwnEnvironment(name);
  return value;
}

std::string HostUserName() {
  wchar_t name[257];
  DWORD size = static_cast<DWORD>(std::size(name));
  if (GetUserNameW(name, &size) && size > 1) return Utf8(name, static_cast<int>(size - 1));
  if (auto user = EnvironmentValue("USERNAME")) return *user;
  return "unknown";
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

namespace {

// The console input of the prompt under way and its mode before, for the
// handler, which Windows runs on a thread of its own.
HANDLE g_promptInput = INVALID_HANDLE_VALUE;
DWORD g_promptMode = 0;
std::atomic<bool> g_promptInterrupted{false};

// Ctrl-C, Ctrl-Break or the console closing at the prompt: echo back on,
// then the end Ctrl-C has everywhere else in velkorctl.
BOOL WINAPI RestoreConsoleAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  g_promptInterrupted = true;
  SetConsoleMode(g_promptInput, g_promptMode);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  ExitProcess(ExitStatusOnSignal(SIGINT));
}

}  // namespace

std::optional<std::string> PromptWithoutEcho(const char* prompt) {
  velkor::platform::UniqueHandle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                   nullptr));
  if (!input.valid()) return std::nullopt;
  DWORD mode = 0;
  if (!GetConsoleMode(input.get(), &mode)) return std::nullopt;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  g_promptInput = input.get();
  g_promptMode = mode;
  // In place before echo goes off and until it is back on.
  SetConsoleCtrlHandler(RestoreConsoleAndEnd, TRUE);
  SetConsoleMode(input.get(), mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::string line;
  char c;
  DWORD read = 0;
  BOOL ok;
  while ((ok = ReadFile(input.get(), &c, 1, &read, nullptr)) && read == 1 && c != '\n') line.push_back(c);
  const DWORD why = ok ? ERROR_SUCCESS : GetLastError();
  if (g_promptInterrupted || why == ERROR_OPERATION_ABORTED) {
    // Ctrl-C cut the read short: its handler, on another thread, is ending
    // the process. Going on would refuse an empty password in its place.
    Sleep(5000);
  }
  SetConsoleMode(input.get(), mode);
  SetConsoleCtrlHandler(RestoreConsoleAndEnd, FALSE);
  g_promptInput = INVALID_HANDLE_VALUE;
  std::fputs("\n", stderr);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

velkor::Result<std::string> ReadWholeFile(const std::string& path) {
  const std::wstring widePath = Wide(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // Opening it would say only "Access is denied."
    return velkor::Status::Failure(velkor::Cause::kInvalidArgument, "is a directory");
  }
  velkor::platform::UniqueHandle file(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return SystemFailure(GetLastError());
  std::string content;
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return SystemFailure(GetLastError());
    if (got == 0) return content;
    content.append(chunk, got);
  }
}

// Windows keeps who may read a file in its access control list, not in
// mode bits: the C runtime's st_mode shows only the read-only attribute, so
// it cannot tell whether others may read the file. A file in the user's
// profile is the user's alone unless shared on purpose.
std::optional<unsigned> FilePermissions(const std::string&) { return std::nullopt; }

namespace {

// The handler runs on a thread Windows starts for it, beside the run and
// beside the watch's own end: one lock keeps the callbacks from being used
// while they are replaced, and the end waits for a handler under way.
std::mutex g_mutex;
std::function<void(int)> g_onStop;
std::function<void()> g_onAbort;
bool g_stopping = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_onStop) return FALSE;  // the watch has ended: the default ends the process
  // Closing the console leaves a few seconds before Windows ends the
  // process: no time to end what is under way, so it stops at once.
  if (!g_stopping && event != CTRL_CLOSE_EVENT) {
    g_stopping = true;
    // Windows has no signal number for these events; a shell shows Ctrl-C's.
    g_onStop(SIGINT);
    std::fprintf(stderr, "\nvelkorctl: stopping: what is under way ends and is recorded (again to stop at once)\n");
    return TRUE;
  }
  g_onAbort();
  std::fprintf(stderr, "\nvelkorctl: stopped at once\n");
  ExitProcess(ExitStatusOnSignal(SIGINT));
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> onStop, std::function<void()> onAbort) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_onStop = std::move(onStop);
    g_onAbort = std::move(onAbort);
    g_stopping = false;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_onStop = nullptr;
  g_onAbort = nullptr;
}

}  // namespace velkorctl
