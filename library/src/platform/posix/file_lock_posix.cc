// SPDX-License-Identifier: Apache-2.0
// The user's runtime folder, file locks (flock) and process ids on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/posix_env.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/unique_fd.h"

namespace velkor::platform {
namespace {

// Holding this object is holding the lock: TryLockFile builds one only after flock has succeeded
// and the note is written.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // closing it drops the lock
};

// A folder only this user may enter; one that exists must be ours and not
// a link, or another user could read or replace what we keep in it.
Status MakePrivateFolder(const std::string& path) {
  // EEXIST is no failure here: the checks below decide whether the existing folder will do.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return PosixError("making " + path, errno);
  struct stat info;
  // lstat looks at a link itself, not its target, so a link to a folder fails the S_ISDIR test.
  if (::lstat(path.c_str(), &info) != 0) return PosixError("examining " + path, errno);
  if (!S_ISDIR(info.st_mode)) return Status::Failure(Cause::kSystem, path + " is not a folder");
  if (info.st_uid != ::getuid()) {
    return Status::Failure(Cause::kSystem, path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")");
  }
  // A folder of mode 0755 leaves 0055 under the mask and is narrowed to 0700; one of 0700 leaves 0
  // and is not touched.
  if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return PosixError("making " + path + " private", errno);
  return Status::Ok();
}

// Writes over the old note and cuts off only what is left past it. Emptying
// the file first would free its block and take a new one at every claim,
// which a journaling file system serializes across the claims a run takes
// together; notes of one program differ only in the pid, so the size rarely
// changes.
Status ReplaceText(int fd, const std::string& text, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return PosixError("examining " + path, errno);
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PosixError("writing " + path, errno);
    written += static_cast<size_t>(n);
  }
  if (info.st_size > static_cast<off_t>(text.size()) && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
    return PosixError("shortening " + path, errno);
  }
  return Status::Ok();
}

}  // namespace

Result<std::string> PosixEnv::RuntimeFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to a folder named by user id, such as
  // /tmp/velkor-1000.
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/velkor";
  } else {
    folder = "/tmp/velkor-" + std::to_string(::getuid());
  }
  if (Status made = MakePrivateFolder(folder); !made.ok()) return made;
  return folder;
}

Result<std::unique_ptr<FileLock>> PosixEnv::TryLockFile(const std::string& path, const std::string& note) {
  // No O_TRUNC, since the note in the file may belong to a present holder. O_CLOEXEC matters
  // because a descriptor inherited across exec would keep the flock held after ours is closed.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return PosixError("opening " + path, errno);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Held elsewhere is a successful result with a null pointer, so callers must test both.
    if (errno == EWOULDBLOCK) return std::unique_ptr<FileLock>();
    return PosixError("locking " + path, errno);
  }
  // Written only under the lock; on failure, fd closes on return and releases it.
  if (Status noted = ReplaceText(fd.get(), note, path); !noted.ok()) return noted;
  return std::unique_ptr<FileLock>(std::make_unique<PosixFileLock>(std::move(fd)));
}

std::int64_t PosixEnv::ProcessId() { return static_cast<std::int64_t>(::getpid()); }

bool PosixEnv::ProcessRuns(std::int64_t id) {
  // To kill, zero and negative ids mean process groups, not one process. Signal 0 below only
  // checks, delivering nothing.
  if (id <= 0) return false;
  // EPERM: it runs, as another user.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace velkor::platform
