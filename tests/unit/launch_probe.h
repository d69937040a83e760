// SPDX-License-Identifier: Apache-2.0
// What the launch tests need to know and to watch on each platform
// (launch_probe_posix.cc, launch_probe_win32.cc). The program they start is
// the stand-in bridge tool (VELKOR_FAKE_ADB), which records how it was
// started.
#ifndef VELKOR_TESTS_UNIT_LAUNCH_PROBE_H_
#define VELKOR_TESTS_UNIT_LAUNCH_PROBE_H_

#include <chrono>
#include <cstdint>

#include <string>

#include "platform/env.h"

namespace velkor::platform::testing {

// The stand-in's file name in a tool folder.
extern const char kStandInFileName[];
// Words a shell would read in its own way, as one argument line, and the
// arguments the program must get from it (a JSON array, without brackets).
extern const char kShellWordsLine[];
extern const char kShellWordsJson[];

// The platform's shell, found without a folder, ending with this code.
Program ShellExitingWith(int code);

// A program that crashes, found without a folder, and how the platform
// names the crash: SIGSEGV on POSIX, an access violation's exception code
// on Windows.
Program ProgramThatCrashes();
extern const char kCrashName[];

// What a launch could leave behind: children not reaped (POSIX), handles
// kept (Windows). Takes stock when made.
class LeftBehind {
 public:
  LeftBehind();
  // Adds a test failure for anything left since then.
  void ExpectNothing() const;

 private:
  std::uint64_t handles_ = 0;
};

// A pipe both of whose ends a started program could inherit.
class InheritablePipe {
 public:
  InheritablePipe();
  ~InheritablePipe();
  InheritablePipe(const InheritablePipe&) = delete;
  InheritablePipe& operator=(const InheritablePipe&) = delete;

  bool made() const { return made_; }
  void CloseWriteEnd();
  // True when reading sees the end of the pipe within the limit, as it does
  // at once when no one else holds the write end.
  bool ReadSeesEndWithin(std::chrono::milliseconds limit);

 private:
  bool made_ = false;
  std::intptr_t read_ = -1;
  std::intptr_t write_ = -1;
};

}  // namespace velkor::platform::testing

#endif  // VELKOR_TESTS_UNIT_LAUNCH_PROBE_H_
