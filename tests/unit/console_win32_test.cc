// The hidden console on Windows: cmd.exe (or a given program) on pipes of
// ours, reads bounded by a time limit, and an end that leaves nothing
// running.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Everything the console prints until its output ends (or the limit).
std::string ReadAll(ConsoleProcess& console, milliseconds limit) {
  std::string text;
  auto deadline = Clock::now() + limit;
  char buffer[1024];
  while (Clock::now() < deadline) {
    int got = console.Read(buffer, sizeof buffer, milliseconds(100));
    if (got == ConsoleProcess::kReadTimedOut) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

TEST(ConsoleTest, RunsCommandsAndItsOutputEndsWithIt) {
  ConsoleProcess console;
  ASSERT_TRUE(console.Start(""));
  ASSERT_TRUE(console.Write(std::string("echo one two") + ConsoleLineEnd()));
  ASSERT_TRUE(console.Write(std::string("echo to errors 1>&2") + ConsoleLineEnd()));
  ASSERT_TRUE(console.Write(std::string("exit") + ConsoleLineEnd()));
  std::string output = ReadAll(console, milliseconds(10000));
  EXPECT_NE(output.find("one two\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("to errors"), std::string::npos) << "standard error is not on the pipe: " << output;
  char byte;
  EXPECT_EQ(console.Read(&byte, 1, milliseconds(100)), 0) << "the output did not end";
}

TEST(ConsoleTest, GivenCommandLineRunsThatProgram) {
  ConsoleProcess console;
  ASSERT_TRUE(console.Start("cmd.exe /d /c echo direct"));
  EXPECT_NE(ReadAll(console, milliseconds(10000)).find("direct"), std::string::npos);
}

TEST(ConsoleTest, MissingProgramDoesNotStart) {
  ConsoleProcess console;
  EXPECT_FALSE(console.Start("\"C:\\no such folder\\adb.exe\" shell"));
  EXPECT_FALSE(console.Write("exit\r\n"));
  char byte;
  EXPECT_LT(console.Read(&byte, 1, milliseconds(10)), 0);
}

TEST(ConsoleTest, ReadWithoutOutputTimesOutAfterTheLimit) {
  ConsoleProcess console;
  ASSERT_TRUE(console.Start(""));
  ReadAll(console, milliseconds(1500));  // the banner and the prompt
  char buffer[64];
  const auto start = Clock::now();
  EXPECT_EQ(console.Read(buffer, sizeof buffer, milliseconds(300)), ConsoleProcess::kReadTimedOut);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(290));
  EXPECT_LT(elapsed, milliseconds(2000));
}

TEST(ConsoleTest, TerminateEndsAConsoleThatWaitsForInput) {
  ConsoleProcess console;
  ASSERT_TRUE(console.Start(""));
  ASSERT_TRUE(console.Write(std::string("set /p never=") + ConsoleLineEnd()));
  ReadAll(console, milliseconds(500));
  const auto start = Clock::now();
  console.Terminate();
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
  EXPECT_FALSE(console.Write("exit\r\n"));
  console.Terminate();  // a second time does nothing
}

}  // namespace
}  // namespace velkor::platform
