// SPDX-License-Identifier: Apache-2.0
// One owner per kernel handle: closed when the owner ends or takes another.
// Only the Windows implementation includes this header.
#ifndef VELKOR_PLATFORM_WIN32_UNIQUE_HANDLE_WIN32_H_
#define VELKOR_PLATFORM_WIN32_UNIQUE_HANDLE_WIN32_H_

#include <windows.h>

#include <utility>

namespace velkor::platform {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(Normal(handle)) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void Reset(HANDLE handle = nullptr) {
    Close();
    handle_ = Normal(handle);
  }
  void Close() {
    if (handle_ != nullptr) ::CloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  // Some calls report failure as INVALID_HANDLE_VALUE, others as null; both
  // mean "no handle" here.
  static HANDLE Normal(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

  HANDLE handle_ = nullptr;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_UNIQUE_HANDLE_WIN32_H_
