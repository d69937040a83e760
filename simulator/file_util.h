// SPDX-License-Identifier: Apache-2.0
// Small file helpers shared by the state store, the statistics file and the
// request log.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace recsim {

// Replaces `path` with `bytes` so that a reader sees either the old or the new
// content, never a mix: writes `path`.tmp, optionally fsyncs it, renames it over
// `path` and (with `durable`) fsyncs the directory too.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         bool durable, std::string* error);

// Reads the whole file. Returns false (and says why) when it cannot.
bool ReadWholeFile(const std::string& path, std::string* out,
                   std::string* error);

// A file opened for appending; every Append reaches the file before it
// returns (no user-space buffering). Safe to call from several threads.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return fd_ >= 0; }
  void Append(std::string_view bytes);

 private:
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace recsim
