// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "system_probe.h"

namespace velkor::platform::testing {

// Redirects descriptor 1 to a temporary file through the C runtime and restores it on destruction;
// saved_ stays negative when a step fails.
const char kTestProgramFileName[] = "velkor_unit.exe";
const char kConsoleLineEnd[] = "\r\n";
const char kPathSeparator = '\\';

StandardOutputToFile::StandardOutputToFile() {
  char folder[MAX_PATH];
  char file[MAX_PATH];
  // A unique number of 0 makes GetTempFileNameA create the file, so the _open below needs no
  // _O_CREAT.
  if (::GetTempPathA(MAX_PATH, folder) == 0 || ::GetTempFileNameA(folder, "vks", 0, file) == 0) return;
  path_ = file;
  std::fflush(stdout);
  const int fd = ::_open(path_.c_str(), _O_WRONLY | _O_TRUNC | _O_TEXT);  // as a console's is
  if (fd < 0) return;
  saved_ = ::_dup(1);
  // _dup2 returns 0 on success, not the new descriptor as POSIX dup2 does.
  if (saved_ >= 0 && ::_dup2(fd, 1) != 0) {
    ::_close(saved_);
    saved_ = -1;
  }
  ::_close(fd);
}

StandardOutputToFile::~StandardOutputToFile() {
  std::fflush(stdout);
  if (saved_ >= 0) {
    ::_dup2(saved_, 1);
    ::_close(saved_);
  }
  if (!path_.empty()) ::DeleteFileA(path_.c_str());
}

}  // namespace velkor::platform::testing
