// SPDX-License-Identifier: Apache-2.0
// The user's runtime folder, file locks (LockFileEx) and process ids on
// Windows. Paths are UTF-8 and reach the wide calls whole.
#include <windows.h>

#include <string>

#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_env.h"
#include "platform/win32/windows_error.h"

namespace velkor::platform {
namespace {

// Windows locks are mandatory: a lock on the text would keep others from
// reading the holder's note. One byte far past any note is locked instead.
constexpr DWORD kLockedByteOffset = 0x7FFFFFFF;

class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(UniqueHandle file) : file_(std::move(file)) {}

 private:
  UniqueHandle file_;  // closing it drops the lock
};

// Writes over the old note and cuts off only what is left past it, so a
// claim rarely frees the file's space and takes it again (notes of one
// program differ only in the pid).
Status ReplaceText(HANDLE file, const std::string& text, const std::string& path) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return WindowsError("examining " + path, ::GetLastError());
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return WindowsError("writing " + path, ::GetLastError());
  DWORD written = 0;
  if (!text.empty() && !::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return WindowsError("writing " + path, ::GetLastError());
  }
  if (size.QuadPart > static_cast<LONGLONG>(text.size()) && !::SetEndOfFile(file)) {
    return WindowsError("shortening " + path, ::GetLastError());
  }
  return Status::Ok();
}

}  // namespace

Result<std::string> WindowsEnv::RuntimeFolder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return WindowsError("finding the user's temporary folder", ::GetLastError());
  // The temporary folder is the user's own; its velkor folder is too.
  std::wstring folder = std::wstring(temp, length) + L"velkor";
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return WindowsError("making " + FromWide(CP_UTF8, folder), ::GetLastError());
  }
  return FromWide(CP_UTF8, folder);
}

Result<std::unique_ptr<FileLock>> WindowsEnv::TryLockFile(const std::string& path, const std::string& note) {
  UniqueHandle file(::CreateFileW(ToWide(CP_UTF8, path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return WindowsError("opening " + path, ::GetLastError());
  OVERLAPPED where{};
  where.Offset = kLockedByteOffset;
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::unique_ptr<FileLock>();
    return WindowsError("locking " + path, error);
  }
  if (Status noted = ReplaceText(file.get(), note, path); !noted.ok()) return noted;
  return std::unique_ptr<FileLock>(std::make_unique<WindowsFileLock>(std::move(file)));
}

std::int64_t WindowsEnv::ProcessId() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

bool WindowsEnv::ProcessRuns(std::int64_t id) {
  if (id <= 0) return false;
  UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
  // Denied: it runs, as someone we may not look at.
  if (!process.valid()) return ::GetLastError() == ERROR_ACCESS_DENIED;
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace velkor::platform
