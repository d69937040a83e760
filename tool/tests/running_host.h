// SPDX-License-Identifier: Apache-2.0
// The fake host, running programs for real (standard output and standard
// error through pipes of their own, ended at the time limit) and keeping
// real time, so the core lists, chooses, copies and reasons about failures
// as in use. POSIX only: the tests that use it run the real adb or the
// stand-in one beside recorder-sim.
#ifndef DORVANE_TESTS_RUNNING_HOST_H_
#define DORVANE_TESTS_RUNNING_HOST_H_

#include <string>
#include <vector>

#include "fake_host.h"

namespace dorvane::testing {

class RunningHost : public FakeHost {
 public:
  using FakeHost::FakeHost;

  ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                        int timeoutMs) override;
  long long MonotonicMilliseconds() override;
  long long UtcSeconds() override;
};

}  // namespace dorvane::testing

#endif  // DORVANE_TESTS_RUNNING_HOST_H_
