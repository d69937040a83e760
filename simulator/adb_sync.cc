// SPDX-License-Identifier: Apache-2.0
#include "adb_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace recsim::adb {
namespace {

namespace fs = std::filesystem;

// Serves file pushes and stat requests of adb's sync protocol on a storage directory. Feed buffers
// the bytes, cuts them into requests of an 8-byte head (id and argument) plus a body, and hands
// them to HandleRequest. A push is SEND, then DATA chunks, then DONE: BeginSend opens a temporary
// file, WriteData fills it and FinishSend renames it to its destination. Trouble with the file
// itself waits in failure_ until DONE, while a malformed or misplaced request fails at once. Fail
// and QUIT set closed_, after which Feed takes nothing more.
constexpr std::uint32_t Id(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

constexpr std::uint32_t kStat = Id("STAT");
constexpr std::uint32_t kList = Id("LIST");
constexpr std::uint32_t kSend = Id("SEND");
constexpr std::uint32_t kRecv = Id("RECV");
constexpr std::uint32_t kData = Id("DATA");
constexpr std::uint32_t kDone = Id("DONE");
constexpr std::uint32_t kOkay = Id("OKAY");
constexpr std::uint32_t kFail = Id("FAIL");
constexpr std::uint32_t kQuit = Id("QUIT");

// For these ids the argument is the length of a path that follows. LIST and RECV belong here
// although HandleRequest refuses them: their path is still read as a body.
bool TakesPath(std::uint32_t id) {
  return id == kStat || id == kList || id == kSend || id == kRecv;
}

void PutWord(std::string* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

std::uint32_t GetWord(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// For error messages: an id may hold arbitrary bytes, so those outside printable ASCII become '?'.
std::string IdText(std::uint32_t id) {
  std::string text;
  PutWord(&text, id);
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return text;
}

// Empty names and "." vanish, so "/a//./b/" gives "a" and "b". ".." is kept for the caller to
// refuse. The views point into path.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") names.push_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return names;
}

}  // namespace

std::optional<fs::path> MapDevicePath(const fs::path& storage_root,
                                      std::string_view device_path,
                                      std::string* error) {
  auto refuse = [&](const std::string& why) -> std::optional<fs::path> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (device_path.empty()) return refuse("empty path");
  // System calls end a path at its first NUL and would act on a shorter path than the one checked
  // here.
  if (device_path.find('\0') != std::string_view::npos) {
    return refuse("NUL byte in path");
  }
  const std::vector<std::string_view> names = Components(device_path);
  for (std::string_view name : names) {
    if (name == "..") return refuse("'..' in path");
  }

  std::size_t skip = 0;
  if (device_path.front() == '/') {
    // An absolute path inside the storage root stands for itself.
    const std::string root_text = storage_root.generic_string();
    // Whole names are compared: with root "/srv/store", "/srv/store/a" maps to "a", but
    // "/srv/store2/a" maps to "srv/store2/a" below the root. An empty result means the root
    // itself.
    const std::vector<std::string_view> root_names = Components(root_text);
    if (!root_names.empty() && names.size() >= root_names.size() &&
        std::equal(root_names.begin(), root_names.end(), names.begin())) {
      skip = root_names.size();
    }
  }
  fs::path relative;
  // No name holds a slash, so none is absolute and /= appends instead of replacing the path.
  for (std::size_t i = skip; i < names.size(); ++i) relative /= fs::path(names[i]);
  return relative;
}

SyncSession::SyncSession(std::function<std::string()> storage_root,
                         SyncEvents events)
    : storage_root_(std::move(storage_root)), events_(std::move(events)) {}

// A session that ends in the middle of a push leaves no temporary file behind.
SyncSession::~SyncSession() { DropFile(); }

bool SyncSession::Feed(std::string_view bytes, std::string* out) {
  if (closed_) return false;
  buffer_.append(bytes);
  std::size_t offset = 0;
  while (!closed_ && buffer_.size() - offset >= 8) {
    const std::uint32_t id = GetWord(buffer_, offset);
    const std::uint32_t arg = GetWord(buffer_, offset + 4);
    std::size_t body = 0;
    if (TakesPath(id)) {
      // Limits are checked before the body arrives, so an excessive length never makes the buffer
      // wait for it.
      if (arg > kSyncMaxPath) {
        Fail("path longer than " + std::to_string(kSyncMaxPath) + " bytes", out);
        break;
      }
      body = arg;
    } else if (id == kData) {
      if (arg > kSyncMaxData) {
        Fail("DATA chunk of " + std::to_string(arg) + " bytes, more than " +
                 std::to_string(kSyncMaxData),
             out);
        break;
      }
      body = arg;
    }
    // Written as a subtraction, which cannot wrap because the loop condition ensures 8 bytes. An
    // incomplete request stays buffered: a SEND with argument 10 runs once 18 bytes are there.
    if (buffer_.size() - offset - 8 < body) break;
    const std::string_view content =
        std::string_view(buffer_).substr(offset + 8, body);
    offset += 8 + body;
    if (!HandleRequest(id, arg, content, out)) break;
  }
  if (closed_) {
    buffer_.clear();
    buffer_.shrink_to_fit();
  } else {
    // Erased after the loop, since content is a view into buffer_ while a request is handled.
    buffer_.erase(0, offset);
  }
  return !closed_;
}

bool SyncSession::HandleRequest(std::uint32_t id, std::uint32_t arg,
                                std::string_view body, std::string* out) {
  if (id == kStat) {
    Stat(body, out);
  } else if (id == kSend) {
    if (receiving_) {
      Fail("SEND before the previous file was DONE", out);
    } else {
      BeginSend(body);
    }
  } else if (id == kData) {
    if (!receiving_) {
      Fail("DATA without SEND", out);
    } else {
      WriteData(body);
    }
  } else if (id == kDone) {
    if (!receiving_) {
      Fail("DONE without SEND", out);
    } else {
      FinishSend(arg, out);
    }
  } else if (id == kQuit) {
    closed_ = true;
  } else {
    Fail("unsupported sync request " + IdText(id), out);
  }
  return !closed_;
}

void SyncSession::Stat(std::string_view path, std::string* out) {
  std::uint32_t mode = 0;
  std::uint32_t size = 0;
  std::uint32_t mtime = 0;
  const std::string root = storage_root_();
  std::optional<fs::path> relative;
  if (!root.empty()) relative = MapDevicePath(root, path, nullptr);
  struct stat st {};
  // lstat describes a link itself and not its target. path.back() is valid because MapDevicePath
  // refuses an empty path. When a check fails, the reply keeps its three zeros, which tell the
  // host there is no such file.
  if (relative && ::lstat((fs::path(root) / *relative).c_str(), &st) == 0 &&
      (path.back() != '/' || S_ISDIR(st.st_mode))) {
    mode = static_cast<std::uint32_t>(st.st_mode);
    size = static_cast<std::uint32_t>(st.st_size);
    mtime = static_cast<std::uint32_t>(st.st_mtime);
  }
  PutWord(out, kStat);
  PutWord(out, mode);
  PutWord(out, size);
  PutWord(out, mtime);
}

void SyncSession::BeginSend(std::string_view request) {
  // Set even if the checks below fail, so that the DATA and DONE the host sends anyway are
  // accepted, and DONE can report the reason.
  receiving_ = true;
  failure_.clear();
  // The last comma separates the mode, as the path may hold commas too: "a,b.txt,33188" is the
  // path "a,b.txt" with mode 0100644.
  const std::size_t comma = request.rfind(',');
  const std::string_view path = request.substr(0, comma);
  mode_ = S_IFREG | 0644;
  if (comma != std::string_view::npos) {
    const std::string_view digits = request.substr(comma + 1);
    unsigned long value = 0;
    // No 32-bit value needs more than ten digits.
    bool ok = !digits.empty() && digits.size() <= 10;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok) {
      failure_ = "bad file mode in SEND";
      return;
    }
    mode_ = static_cast<unsigned>(value);
  }
  const std::string shown(path);
  if (S_ISLNK(mode_)) {
    failure_ = shown + ": symbolic links are not stored";
    return;
  }
  const std::string root = storage_root_();
  if (root.empty()) {
    failure_ = "no storage directory";
    return;
  }
  std::string why;
  const std::optional<fs::path> relative = MapDevicePath(root, path, &why);
  if (!relative) {
    failure_ = shown + ": " + why;
    return;
  }
  if (relative->empty() || path.back() == '/') {
    failure_ = shown + ": Is a directory";
    return;
  }

  // Make the parents one by one, through real directories only: an entry
  // that is a symbolic link could lead out of the storage.
  fs::path dir = root;
  std::error_code ec;
  for (const fs::path& name : relative->parent_path()) {
    dir /= name;
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (!fs::exists(st)) {
      // False without an error means the directory already exists by now, which is fine.
      if (!fs::create_directory(dir, ec) && ec) {
        failure_ = shown + ": cannot create " + dir.string() + ": " + ec.message();
        return;
      }
    } else if (!fs::is_directory(st)) {
      failure_ = shown + ": " + dir.string() + " is not a directory";
      return;
    }
  }
  destination_ = dir / relative->filename();
  if (fs::is_directory(fs::symlink_status(destination_, ec))) {
    failure_ = shown + ": Is a directory";
    return;
  }
  // Created beside the destination, so the later rename stays within one file system and replaces
  // an old file in one step. mkstemp writes the chosen name into pattern.
  std::string pattern =
      (dir / ("." + relative->filename().string() + ".push-XXXXXX")).string();
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) {
    failure_ = shown + ": cannot create file: " + std::strerror(errno);
    return;
  }
  // Set only once the file exists, so DropFile does not remove something this session did not
  // create.
  temporary_ = pattern;
}

void SyncSession::WriteData(std::string_view data) {
  // After a failure the remaining chunks are swallowed until DONE.
  if (!failure_.empty() || fd_ < 0) return;
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = "write failed: " + std::string(std::strerror(errno));
      DropFile();
      return;
    }
    // write may take only part: if 4096 of 65536 bytes went out, the loop goes on with 61440.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void SyncSession::FinishSend(std::uint32_t mtime, std::string* out) {
  // Cleared before Fail is called below, which would otherwise report push_failed a second time.
  receiving_ = false;
  if (failure_.empty()) {
    const timespec times[2] = {{static_cast<time_t>(mtime), 0},
                               {static_cast<time_t>(mtime), 0}};
    // The storage stays readable and writable for the simulator itself.
    if (::fchmod(fd_, (mode_ & 0777) | 0600) != 0 ||
        ::futimens(fd_, times) != 0) {
      failure_ = "cannot set the file's mode or time: " +
                 std::string(std::strerror(errno));
    } else {
      const int fd = fd_;
      // Given up before close, so that DropFile does not close the same descriptor again if close
      // fails. The rename runs only after a successful close.
      fd_ = -1;
      if (::close(fd) != 0 ||
          ::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        failure_ = "cannot store " + destination_.string() + ": " +
                   std::strerror(errno);
      } else {
        temporary_.clear();
      }
    }
  }
  if (!failure_.empty()) {
    DropFile();
    if (events_.push_failed) events_.push_failed(failure_);
    Fail(failure_, out);
    return;
  }
  PutWord(out, kOkay);
  // OKAY carries a second word like FAIL does, here a length of zero.
  PutWord(out, 0);
  if (events_.pushed) events_.pushed(destination_);
}

void SyncSession::Fail(const std::string& message, std::string* out) {
  if (receiving_) {  // a transfer cut short by a request out of place
    receiving_ = false;
    DropFile();
    if (events_.push_failed) events_.push_failed(message);
  }
  PutWord(out, kFail);
  PutWord(out, static_cast<std::uint32_t>(message.size()));
  out->append(message);
  // An error ends the session: Feed returns false once this is set.
  closed_ = true;
}

// May be called repeatedly, as both members are reset: a failed write drops the file at once, and
// FinishSend calls this again.
void SyncSession::DropFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    temporary_.clear();
  }
}

}  // namespace recsim::adb
