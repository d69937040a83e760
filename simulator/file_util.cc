// SPDX-License-Identifier: Apache-2.0
#include "file_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace recsim {
namespace {

// Reads errno when called, so call it before any other system call can overwrite the value.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// One write may take only part of the bytes: if 4 of 10 are accepted, the next pass sends the
// other 6. A call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         bool durable, std::string* error) {
  // Same directory as the target, because rename cannot replace a file across file systems.
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot create", tmp);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (ok && durable) ok = ::fsync(fd) == 0;
  if (!ok && error) *error = ErrnoText("cannot write", tmp);
  // Closes also after a failed write, so the descriptor is released, but reports a close error
  // only when nothing failed earlier; the first message stays.
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = ErrnoText("cannot close", tmp);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = ErrnoText("cannot rename onto", path);
    ::unlink(tmp.c_str());
    return false;
  }
  if (durable) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name such as "stats.json" has no parent part; its directory is the current one.
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);  // best effort: the rename itself already happened
      ::close(dfd);
    }
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* out,
                   std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = ErrnoText("cannot open", path);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file is no error: the failed insertion marks only `buffer`, and the result is an
  // empty string.
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  *out = buffer.str();
  return true;
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Opening again replaces the earlier file. If the new one cannot be opened, fd_ stays negative
  // and Append does nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (error) *error = ErrnoText("cannot open", path);
    return false;
  }
  return true;
}

void AppendFile::Append(std::string_view bytes) {
  // Held over the whole write loop, so the bytes of one call stay together even when they need
  // several writes.
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  WriteAll(fd_, bytes);
}

}  // namespace recsim
