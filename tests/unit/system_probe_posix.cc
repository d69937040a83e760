// SPDX-License-Identifier: Apache-2.0
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "system_probe.h"

namespace velkor::platform::testing {

// Swaps descriptor 1 for a temporary file on construction and puts it back on destruction, keeping
// the original alive as a duplicate in saved_.
const char kTestProgramFileName[] = "velkor_unit";
const char kConsoleLineEnd[] = "\n";
const char kPathSeparator = '/';

StandardOutputToFile::StandardOutputToFile() {
  char pattern[] = "/tmp/velkor-stdout-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return;
  path_ = pattern;
  // Text still buffered in stdout belongs to the old target; left unflushed, it would land in the
  // file and show up in Written().
  std::fflush(stdout);
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ >= 0 && ::dup2(fd, STDOUT_FILENO) != STDOUT_FILENO) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(fd);
}

StandardOutputToFile::~StandardOutputToFile() {
  std::fflush(stdout);
  if (saved_ >= 0) {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace velkor::platform::testing
