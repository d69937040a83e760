// SPDX-License-Identifier: Apache-2.0
// The hidden console on POSIX: /bin/sh (or a given program) on pipes of
// ours, its errors on the output's pipe, reads bounded by a time limit,
// failures in the OS's words, and an end that leaves nothing running.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "launch_probe.h"
#include "platform/env.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Everything the console prints until its output ends (or the limit).
std::string ReadAll(Console& console, milliseconds limit) {
  std::string text;
  auto deadline = Clock::now() + limit;
  char buffer[1024];
  while (Clock::now() < deadline) {
    Result<size_t> got = console.Read(buffer, sizeof buffer, milliseconds(100));
    if (!got.ok() && got.status().cause() == Cause::kTimedOut) continue;
    if (!got.ok()) break;
    text.append(buffer, got.value());
  }
  return text;
}

TEST(PosixConsoleTest, RunsCommandsWithErrorsOnTheOutputAndEndsWithIt) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  ASSERT_TRUE(console->Write("echo one two\n").ok());
  ASSERT_TRUE(console->Write("echo to errors 1>&2\n").ok());
  ASSERT_TRUE(console->Write("exit\n").ok());
  EXPECT_EQ(ReadAll(*console, milliseconds(10000)), "one two\nto errors\n");
  char byte;
  EXPECT_EQ(console->Read(&byte, 1, milliseconds(100)).status().cause(), Cause::kConnectionClosed);
}

TEST(PosixConsoleTest, MissingProgramDoesNotStartAndSaysWhy) {
  const testing::LeftBehind watch;
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  EXPECT_EQ(console->Start("\"/no such folder/adb\" shell"),
            Status::Failure(Cause::kSystem, "/no such folder/adb: No such file or directory"));
  EXPECT_EQ(console->Write("exit\n").cause(), Cause::kConnectionClosed);
  watch.ExpectNothing();
}

TEST(PosixConsoleTest, ReadWithoutOutputTimesOutAfterTheLimit) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  char buffer[64];
  const auto start = Clock::now();
  EXPECT_EQ(console->Read(buffer, sizeof buffer, milliseconds(300)).status().cause(), Cause::kTimedOut);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(290));
  EXPECT_LT(elapsed, milliseconds(2000));
}

// Whether the process runs (a zombie waiting for init to reap it does not).
bool Runs(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(PosixConsoleTest, TerminateEndsTheConsoleAndWhatItStarted) {
  const testing::LeftBehind watch;
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  ASSERT_TRUE(console->Write("sleep 30 & echo $!; read never\n").ok());
  std::string pid;
  char buffer[64];
  while (pid.find('\n') == std::string::npos) {
    Result<size_t> got = console->Read(buffer, sizeof buffer, milliseconds(5000));
    ASSERT_TRUE(got.ok()) << got.status().ToString();
    pid.append(buffer, got.value());
  }
  pid.pop_back();
  ASSERT_TRUE(Runs(pid));
  const auto start = Clock::now();
  console->Terminate();
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
  EXPECT_EQ(console->Write("exit\n").cause(), Cause::kConnectionClosed);
  console->Terminate();  // a second time does nothing
  watch.ExpectNothing();
  // A killed process still has to be given a processor to end: on a
  // machine busy with a build that can take a while.
  const auto deadline = Clock::now() + milliseconds(10000);
  while (Runs(pid) && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_FALSE(Runs(pid)) << "the console's child " << pid << " still runs";
}

}  // namespace
}  // namespace velkor::platform
