// SPDX-License-Identifier: Apache-2.0
// One run of adb judged, the same way for every caller (the C interface's
// bridge runs, a fleet session's steps, the listing): its standard output
// when it exited with 0, otherwise why not, in adb's own words where it gave
// any (it names its causes on standard error: "error: device unauthorized.").
#ifndef VELKOR_CORE_ADB_RUN_H_
#define VELKOR_CORE_ADB_RUN_H_

#include <chrono>
#include <string>

#include "base/status.h"
#include "platform/env.h"

namespace velkor {

// what names the run in a failure ("adb", "adb devices -l"); limit is the
// wait it was given. The failures:
//   kAdbMissing   it could not start ("adb could not be started: PATH: No such file or directory")
//   kAdbCrashed   a signal ended it ("adb was killed by SIGSEGV")
//   kTimedOut     it still ran at the limit ("adb did not end within 10 s")
//   a non-zero exit: the cause adb's words name (kUnauthorized, kOffline,
//   kSeveralDevices, kNoDevice), else kAdbFailed ("adb ended with status 1: WORDS")
Result<std::string> JudgeAdbRun(const Result<platform::LaunchOutcome>& run, const std::string& what,
                                std::chrono::milliseconds limit);

}  // namespace velkor

#endif  // VELKOR_CORE_ADB_RUN_H_
