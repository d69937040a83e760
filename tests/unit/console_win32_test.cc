// SPDX-License-Identifier: Apache-2.0
// The hidden console on Windows: cmd.exe (or a given program) on pipes of
// ours, reads bounded by a time limit, and an end that leaves nothing
// running.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/env.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Everything the console prints until its output ends (or the limit).
std::string ReadAll(Console& console, milliseconds limit) {
  // Reads in steps of 100 ms, so the deadline is looked at between steps and can be overrun by
  // about one step. The caller gets the text alone and cannot tell from it whether the output
  // ended or the limit ran out.
  std::string text;
  auto deadline = Clock::now() + limit;
  char buffer[1024];
  while (Clock::now() < deadline) {
    Result<size_t> got = console.Read(buffer, sizeof buffer, milliseconds(100));
    // A step that timed out only means silence so far; any other failure is taken as the end of
    // the output.
    if (!got.ok() && got.status().cause() == Cause::kTimedOut) continue;
    if (!got.ok()) break;
    text.append(buffer, got.value());
  }
  return text;
}

std::string Line(const std::string& command) { return command + DefaultEnv().ConsoleLineEnd(); }

TEST(ConsoleTest, RunsCommandsAndItsOutputEndsWithIt) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  ASSERT_TRUE(console->Write(Line("echo one two")).ok());
  ASSERT_TRUE(console->Write(Line("echo to errors 1>&2")).ok());
  ASSERT_TRUE(console->Write(Line("exit")).ok());
  std::string output = ReadAll(*console, milliseconds(10000));
  // Searched for rather than compared whole, because cmd.exe prints its banner and prompts on the
  // same pipe.
  EXPECT_NE(output.find("one two\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("to errors"), std::string::npos) << "standard error is not on the pipe: " << output;
  char byte;
  // ReadAll also returns when its limit runs out, so one more read is needed to show that the
  // output really ended: kConnectionClosed, not kTimedOut.
  EXPECT_EQ(console->Read(&byte, 1, milliseconds(100)).status().cause(), Cause::kConnectionClosed)
      << "the output did not end";
}

TEST(ConsoleTest, GivenCommandLineRunsThatProgram) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  // With /c the program ends after its one command, so ReadAll returns at the end of the output
  // and does not wait for the full ten seconds. With /d cmd.exe skips the registry's AutoRun
  // commands.
  ASSERT_TRUE(console->Start("cmd.exe /d /c echo direct").ok());
  EXPECT_NE(ReadAll(*console, milliseconds(10000)).find("direct"), std::string::npos);
}

TEST(ConsoleTest, MissingProgramDoesNotStartAndSaysWhy) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  // The path is quoted for its spaces, while the message names it without the quotes. Searching
  // backwards from position 0 makes the check below a test of how the message starts.
  const Status started = console->Start("\"C:\\no such folder\\adb.exe\" shell");
  EXPECT_EQ(started.cause(), Cause::kSystem);
  // What it tried, then the OS's words.
  EXPECT_EQ(started.message().rfind("C:\\no such folder\\adb.exe: ", 0), 0u) << started.message();
  EXPECT_EQ(console->Write("exit\r\n").cause(), Cause::kConnectionClosed);
  char byte;
  EXPECT_FALSE(console->Read(&byte, 1, milliseconds(10)).ok());
}

TEST(ConsoleTest, ReadWithoutOutputTimesOutAfterTheLimit) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  // Without this the timed read below would get the banner at once and not time out. As the
  // console then stays open and silent, the call takes its whole 1500 ms.
  ReadAll(*console, milliseconds(1500));  // the banner and the prompt
  char buffer[64];
  const auto start = Clock::now();
  EXPECT_EQ(console->Read(buffer, sizeof buffer, milliseconds(300)).status().cause(), Cause::kTimedOut);
  const auto elapsed = Clock::now() - start;
  // The lower bound is 10 ms under the limit, which leaves room for a wait that ends slightly
  // early by this clock.
  EXPECT_GE(elapsed, milliseconds(290));
  EXPECT_LT(elapsed, milliseconds(2000));
}

TEST(ConsoleTest, TerminateEndsAConsoleThatWaitsForInput) {
  std::unique_ptr<Console> console = DefaultEnv().NewConsole();
  ASSERT_TRUE(console->Start("").ok());
  // The command waits for a line that is never written, so the console cannot end by itself.
  ASSERT_TRUE(console->Write(Line("set /p never=")).ok());
  // Gives cmd.exe half a second to reach the waiting command before it is terminated.
  ReadAll(*console, milliseconds(500));
  const auto start = Clock::now();
  console->Terminate();
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
  EXPECT_FALSE(console->Write("exit\r\n").ok());
  console->Terminate();  // a second time does nothing
}

}  // namespace
}  // namespace velkor::platform
