// SPDX-License-Identifier: Apache-2.0
// What the system tests expect of each platform, and standard output
// pointed at a file (system_probe_posix.cc, system_probe_win32.cc).
#ifndef VELKOR_TESTS_UNIT_SYSTEM_PROBE_H_
#define VELKOR_TESTS_UNIT_SYSTEM_PROBE_H_

#include <string>

namespace velkor::platform::testing {

extern const char kTestProgramFileName[];
extern const char kPathSeparator;
extern const char kConsoleLineEnd[];

// Points standard output (descriptor 1) at a fresh file for the lifetime of
// the object, as a console's would be (on Windows in text mode).
class StandardOutputToFile {
 public:
  StandardOutputToFile();
  ~StandardOutputToFile();
  StandardOutputToFile(const StandardOutputToFile&) = delete;
  StandardOutputToFile& operator=(const StandardOutputToFile&) = delete;

  bool redirected() const { return saved_ >= 0; }
  // What has reached the file so far, read as bytes, without flushing
  // anything ourselves.
  std::string Written() const;

 private:
  std::string path_;
  int saved_ = -1;
};

}  // namespace velkor::platform::testing

#endif  // VELKOR_TESTS_UNIT_SYSTEM_PROBE_H_
