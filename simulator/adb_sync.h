// SPDX-License-Identifier: Apache-2.0
// The file service behind the debug bridge's "sync:" stream, over the
// simulator's storage directory. Requests are an id of four letters, a
// little-endian 32-bit word, and for most ids that many bytes:
//
//   STAT len path          -> STAT mode size mtime (all 0: no such entry)
//   SEND len "path,mode"   then DATA len bytes ... (any number of chunks)
//                          then DONE mtime  -> OKAY 0  or  FAIL len message
//   QUIT 0                 -> the stream closes
//
// The stream is a byte stream: requests do not line up with the transport's
// messages (adb 29 packs a whole small file, SEND to DONE, in one message and
// splits big ones anywhere).
//
// Device paths land under the storage root: "/sdcard/a.jpg" becomes
// ROOT/sdcard/a.jpg. An absolute path that already lies inside the root (as
// FaceInfo replies name a person's directory) means that place itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace recsim::adb {

constexpr std::size_t kSyncMaxPath = 1024;
constexpr std::size_t kSyncMaxData = 64 * 1024;

// The place of `device_path` relative to `storage_root` (which must be
// absolute and free of "." and ".."): empty for the root itself. Empty and
// "." components are skipped. nullopt, with a reason, for an empty path, a
// NUL byte, or a ".." component anywhere, so that no path leads outside.
std::optional<std::filesystem::path> MapDevicePath(
    const std::filesystem::path& storage_root, std::string_view device_path,
    std::string* error);

struct SyncEvents {
  std::function<void(const std::filesystem::path& stored)> pushed;
  std::function<void(const std::string& message)> push_failed;
};

// One "sync:" stream.
class SyncSession {
 public:
  // `storage_root` is asked for when a request needs it; it returns the
  // absolute root, or "" when there is none.
  SyncSession(std::function<std::string()> storage_root, SyncEvents events);
  ~SyncSession();  // an unfinished file is removed
  SyncSession(const SyncSession&) = delete;
  SyncSession& operator=(const SyncSession&) = delete;

  // Takes bytes as they arrive and appends the replies to `out`. Returns
  // false once the stream is to close (QUIT, a failed transfer, a request
  // that makes no sense); bytes after that are ignored.
  bool Feed(std::string_view bytes, std::string* out);

 private:
  bool HandleRequest(std::uint32_t id, std::uint32_t arg,
                     std::string_view body, std::string* out);
  void Stat(std::string_view path, std::string* out);
  void BeginSend(std::string_view request);  // "path,mode"
  void WriteData(std::string_view data);
  void FinishSend(std::uint32_t mtime, std::string* out);
  void Fail(const std::string& message, std::string* out);
  void DropFile();

  std::function<std::string()> storage_root_;
  SyncEvents events_;
  std::string buffer_;
  bool closed_ = false;

  // The file being received, between SEND and DONE.
  bool receiving_ = false;
  std::string failure_;  // set: the transfer fails at DONE with this
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  unsigned mode_ = 0;
  int fd_ = -1;
};

}  // namespace recsim::adb
