// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/win32_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/env.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_error.h"

namespace dorvane::win32 {
namespace {

using velkor::platform::UniqueHandle;

// The path as the failure names it: the message is UTF-8, the path ANSI.
std::string Doing(const char* what, const std::string& ansiPath) {
  return std::string(what) + " " + velkor::platform::DefaultEnv().AnsiToUtf8(ansiPath);
}

}  // namespace

// Reads until the end rather than asking for the size first. An empty file gives an empty string,
// and a failure midway discards the bytes already gathered.
velkor::Result<std::string> ReadWholeFile(const std::string& ansiPath) {
  // Sharing for writing lets this open a file that another program still has open for writing.
  UniqueHandle file(CreateFileA(ansiPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return velkor::platform::WindowsError(Doing("opening", ansiPath), GetLastError());
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return velkor::platform::WindowsError(Doing("reading", ansiPath), GetLastError());
    }
    // A successful read of zero bytes marks the end of the file; a short read just goes round
    // again.
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

// An existing file is emptied on opening, so a later failure leaves it partly written, not as it
// was.
velkor::Status WriteWholeFile(const std::string& ansiPath, const std::string& bytes) {
  UniqueHandle file(
      CreateFileA(ansiPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return velkor::platform::WindowsError(Doing("creating", ansiPath), GetLastError());
  std::size_t written = 0;
  while (written < bytes.size()) {
    // At most 1 MiB a call, which fits a DWORD whatever the size: 2,500,000 bytes go as 1,048,576
    // twice, then 402,848.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(file.get(), bytes.data() + written, chunk, &put, nullptr)) {
      return velkor::platform::WindowsError(Doing("writing", ansiPath), GetLastError());
    }
    // Advances by the count actually written, so a short write resumes at the right byte.
    written += put;
  }
  // The last error of a file is often only told at its close.
  if (!CloseHandle(file.release())) return velkor::platform::WindowsError(Doing("closing", ansiPath), GetLastError());
  return velkor::Status::Ok();
}

}  // namespace dorvane::win32
