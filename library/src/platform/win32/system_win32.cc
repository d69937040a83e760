// SPDX-License-Identifier: Apache-2.0
// Executable path, clock, time zone, code pages, variables and standard
// output on Windows.
#include <fcntl.h>
#include <io.h>
#include <time.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/standard_event.h"
#include "platform/win32/windows_env.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_error.h"

namespace velkor::platform {

std::wstring ToWide(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  // Default flags: an invalid sequence becomes the replacement character
  // (or the code page's default character) instead of failing the call.
  int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string FromWide(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return {};
  // No default character of ours: a character the code page lacks becomes
  // the code page's own default character ("?").
  int length =
      ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

char WindowsEnv::PathSeparator() { return '\\'; }

Result<std::string> WindowsEnv::ExecutablePath() {
  // NULL: the host program's file, not this library's.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return WindowsError("finding the program's path", ::GetLastError());
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) {  // longer than any Windows path
      return Status::Failure(Cause::kSystem, "finding the program's path: longer than any Windows path");
    }
    path.resize(path.size() * 2);
  }
}

std::int64_t WindowsEnv::UtcSeconds() { return static_cast<std::int64_t>(::_time64(nullptr)); }

std::chrono::steady_clock::time_point WindowsEnv::SteadyNow() { return std::chrono::steady_clock::now(); }

void WindowsEnv::SleepFor(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

std::unique_ptr<Event> WindowsEnv::NewEvent() { return std::make_unique<StandardEvent>(); }

std::optional<std::string> WindowsEnv::GetVariable(const std::string& name) {
  // The C runtime's copy of the environment, which a host's _putenv changes.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int WindowsEnv::TimeZoneBiasMinutes() {
  TIME_ZONE_INFORMATION zone{};
  // Only the base bias counts: the standard and daylight adjustments and
  // which of them is in force are not looked at.
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return static_cast<int>(zone.Bias);
}

std::string WindowsEnv::Utf8ToAnsi(const std::string& text) { return FromWide(CP_ACP, ToWide(CP_UTF8, text)); }

std::string WindowsEnv::AnsiToUtf8(const std::string& text) { return FromWide(CP_UTF8, ToWide(CP_ACP, text)); }

void WindowsEnv::WriteStandardOutput(const char* text) {
  // Exactly the bytes given: standard output is in text mode, which would
  // turn the LF of "\r\n" into another CR LF.
  std::fflush(stdout);
  int fd = ::_fileno(stdout);
  int previous = fd >= 0 ? ::_setmode(fd, _O_BINARY) : -1;
  std::fputs(text, stdout);
  std::fflush(stdout);
  if (previous != -1) ::_setmode(fd, previous);
}

}  // namespace velkor::platform
