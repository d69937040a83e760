// Executable path, clock, time zone, code pages and standard output on
// Windows.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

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
  ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
  return text;
}

}  // namespace

std::string ExecutablePath() {
  // NULL: the host program's file, not this library's.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}

std::int64_t UtcSeconds() { return static_cast<std::int64_t>(::_time64(nullptr)); }

int TimeZoneBiasMinutes() {
  TIME_ZONE_INFORMATION zone{};
  // Only the base bias counts: the standard and daylight adjustments and
  // which of them is in force are not looked at.
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return static_cast<int>(zone.Bias);
}

std::string Utf8ToAnsi(const std::string& text) { return FromWide(CP_ACP, ToWide(CP_UTF8, text)); }

std::string AnsiToUtf8(const std::string& text) { return FromWide(CP_UTF8, ToWide(CP_ACP, text)); }

void WriteStandardOutput(const char* text) {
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
