// SPDX-License-Identifier: Apache-2.0
// One owner per file descriptor, closed when the owner ends or takes
// another (the POSIX side's counterpart of the Win32 UniqueHandle), and the
// pipes made of them. Only the POSIX implementation includes this header.
#ifndef VELKOR_PLATFORM_POSIX_UNIQUE_FD_H_
#define VELKOR_PLATFORM_POSIX_UNIQUE_FD_H_

#include <unistd.h>

#include <utility>

#include "base/status.h"

namespace velkor::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { Close(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    Close();
    fd_ = fd < 0 ? -1 : fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// The two ends of a pipe, each closed on exec unless it is made a standard
// descriptor of a child.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Makes a fresh pipe into *pipe, both ends close-on-exec.
Status MakePipe(Pipe* pipe);

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_POSIX_UNIQUE_FD_H_
