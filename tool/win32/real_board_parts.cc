// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/real_board_parts.h"

#include <windows.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/adb_place.h"
#include "fleet/audit_place.h"
#include "platform/env.h"

namespace dorvane::win32 {
namespace {

// The first call only measures and the second fills. The length is passed explicitly, so the size
// includes no terminator and the string ends with the last character. A length of 0 must return
// early, since WideCharToMultiByte takes it as an error.
std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Widening char by char is right only for ASCII names. An empty variable counts as unset: its size
// is 1, for the terminator, but its length is 0.
std::optional<std::string> EnvironmentValue(const char* name) {
  std::wstring wideName(name, name + std::char_traits<char>::length(name));
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  // On success the length leaves out the terminator, so a value of 4 characters gives size 5 and
  // length 4. A length that reaches size means the value grew between the two calls.
  if (length == 0 || length >= size) return std::nullopt;
  return Utf8(value.data(), static_cast<int>(length));
}

// The folder of the running program, UTF-8 (the library's paths are).
std::string ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return std::string();
    // A truncated path returns the full buffer size, so only a smaller length proves that the path
    // is whole. Otherwise the buffer doubles, from 261 to 522 and on.
    if (length < size) return velkor::FolderOf(Utf8(path.data(), static_cast<int>(length)), '\\');
    path.assign(path.size() * 2, L'\0');
  }
}

}  // namespace

std::string HostUserName() {
  wchar_t user[257] = {};
  DWORD userSize = static_cast<DWORD>(std::size(user));
  // GetUserNameW counts the terminator, so "anna" gives 5 and 4 are converted; GetComputerNameW
  // below leaves it out, hence no subtraction there.
  const std::string who = GetUserNameW(user, &userSize) && userSize > 1 ? Utf8(user, static_cast<int>(userSize - 1))
                                                                         : "unknown";
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD computerSize = static_cast<DWORD>(std::size(computer));
  const std::string where = GetComputerNameW(computer, &computerSize) && computerSize > 0
                                ? Utf8(computer, static_cast<int>(computerSize))
                                : "unknown";
  return who + "@" + where;
}

std::string DefaultAuditPlace() {
  return velkor::fleet::DefaultAuditPath(EnvironmentValue, true).value_or(std::string());
}

board::BoardParts MakeRealBoardParts() {
  return board::MakeAdbBoardParts(velkor::platform::DefaultEnv(), velkor::AdbBesideProgram(ProgramFolder(), '\\'),
                                  DefaultAuditPlace(), HostUserName());
}

}  // namespace dorvane::win32
