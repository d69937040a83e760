// SPDX-License-Identifier: Apache-2.0
// Listing attached devices through the real console and the stand-in tool;
// the own list and the early build's listing are the fake console's
// (tests/unit/console_listing_test.cc).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/console_runner.h"
#include "platform/env.h"
#include "link_fixture.h"

namespace velkor::testing {
namespace {


std::string Listing(const std::vector<std::string>& serials) {
  std::string text = "List of devices attached\n";
  for (const auto& serial : serials) text += serial + "\tdevice\n";
  return text + "\n";
}

// Slot i starts at byte 32 * i, so the third serial is at offset 64, and each is read up to its
// zero. A count of zero or less gives an empty list.
std::vector<std::string> Slots(const char* list, int count) {
  std::vector<std::string> serials;
  for (int i = 0; i < count; ++i) serials.emplace_back(list + 32 * i);
  return serials;
}

TEST_F(LinkTest, ListsTheDevicesTheToolReports) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> serials;
  };
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("SER" + std::to_string(i));
  // A slot holds 31 characters and a zero. A 32-character serial is skipped without leaving a gap,
  // so X9 lands in the second slot, at offset 32.
  const Case cases[] = {
      {"one", Listing({"emulator-5554"}), {"emulator-5554"}},
      {"two, any state", "List of devices attached\r\n127.0.0.1:5557\toffline\r\nABC\tunauthorized\r\n\r\n",
       {"127.0.0.1:5557", "ABC"}},
      {"none", Listing({}), {}},
      {"forty: the first 32", Listing(forty), std::vector<std::string>(forty.begin(), forty.begin() + 32)},
      {"31 characters fit, 32 do not", Listing({std::string(31, 'L'), std::string(32, 'M'), "X9"}),
       {std::string(31, 'L'), "X9"}},
  };
  auto lib = MakeLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv devices("FAKE_ADB_DEVICES", c.output);
    char buffer[1600];
    std::memset(buffer, '~', sizeof buffer);
    char* list = buffer;
    // Starts at -1 so that a count of 0 for an empty list must really have been written.
    int32_t count = -1;
    EXPECT_EQ(lib->ListDevices(&count, &list), 0);
    EXPECT_EQ(Slots(buffer, count), c.serials);
    // Only the filled slots are written, each up to its zero.
    size_t written = c.serials.empty() ? 0 : 32 * (c.serials.size() - 1) + c.serials.back().size() + 1;
    // For the two-device case written is 32 * 1 + 3 + 1 = 36, and the other 1564 bytes must still
    // be the fill. The unused tail of an earlier slot is not compared.
    EXPECT_EQ(std::string(buffer + written, sizeof buffer - written), std::string(sizeof buffer - written, '~'));
  }
}

TEST_F(LinkTest, ListingArgumentsAndAMissingTool) {
  auto lib = MakeLibrary();
  int32_t count = 5;
  EXPECT_EQ(lib->ListDevices(&count, nullptr), 0);
  // Without a buffer the call ends before it touches the count; with a missing tool, below, the
  // count is set to 0.
  EXPECT_EQ(count, 5);
  char buffer[1600] = {};
  char* list = buffer;
  {
    BridgeToolMissing missing;
    EXPECT_EQ(lib->ListDevices(&count, &list), 0);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(lib->ListDevices(nullptr, &list), 0);
}

TEST_F(LinkTest, ListingRunsTheToolBesideTheProgram) {
  auto lib = MakeLibrary();
  int32_t count = 0;
  char buffer[1600] = {};
  char* list = buffer;
  lib->ListDevices(&count, &list);
  auto calls = ReadAdbCalls(adbLog_);
  // One call only: listing neither forwards a port nor runs the tool a second time.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].line, "devices");
}

#if defined(_WIN32)
// cmd.exe prints a banner and a prompt before each command, and on Windows
// echoes the command after the prompt; wine's cmd echoes nothing, so there
// the output of a command follows the prompt on the same line. The lines
// looked for end each line that holds them.
std::vector<std::string> AllLines(ConsoleRunner& runner) {
  std::vector<std::string> lines;
  // Counts empty reads in total, not in a row, because an empty string may be a blank line of
  // output as well as the end. Blank lines in the banner therefore use up part of the twenty but
  // do not stop the loop.
  for (int empty = 0; empty < 20;) {
    std::string line = runner.ReadLine();
    if (line.empty()) {
      ++empty;
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST_F(LinkTest, ConsoleRunsAToolWhosePathHasBlanksAndSpecialCharacters) {
  // Characters a Windows folder name may hold that mean something to cmd.
  std::string folder = dir_.File("Program Files (x86)\\it's & more ^ ;x");
  std::filesystem::create_directories(folder);
  std::string tool = folder + "\\adb.cmd";
  // The leading @ keeps cmd from echoing the batch file's own commands into the output that is
  // searched.
  WriteFile(tool, "@echo List of devices attached\r\n@echo R1\tdevice\r\n@echo.\r\n");
  ConsoleRunner runner(platform::DefaultEnv(), std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(runner.StartConsole("").ok());
  runner.WriteLines(platform::DefaultEnv().ConsoleCommand(tool, "devices"));
  // Ending the console is what lets the wait below finish before the deadline.
  runner.WriteLines("exit\nexit");
  EXPECT_TRUE(runner.WaitForReader());
  auto lines = AllLines(runner);
  EXPECT_THAT(lines, ::testing::Contains(::testing::EndsWith("List of devices attached")));
  EXPECT_THAT(lines, ::testing::Contains("R1\tdevice"));
}

TEST_F(LinkTest, ConsoleThatHangsEndsAtTheDeadline) {
  auto started = std::chrono::steady_clock::now();
  {
    // The deadline is a point in time, not a duration, so starting the console uses up part of the
    // second.
    ConsoleRunner runner(platform::DefaultEnv(), started + std::chrono::seconds(1));
    ASSERT_TRUE(runner.StartConsole("").ok());
    // set /p waits for a line that never comes.
    runner.WriteLines("echo partial& set /p never=");
    EXPECT_FALSE(runner.WaitForReader());
    EXPECT_THAT(AllLines(runner), ::testing::Contains(::testing::EndsWith("partial")));
  }
  // Measured after the block, so it also covers the runner's destructor, which must not wait for
  // the hung command.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}
#else
TEST_F(LinkTest, ConsoleRunsAToolWhosePathHasBlanksAndQuotes) {
  // The apostrophe would end a single-quoted path and $HOME would be expanded in a double-quoted
  // one, so the command works only if both are escaped.
  std::string folder = dir_.File("Program Files/it's $HOME");
  std::filesystem::create_directories(folder);
  std::string tool = folder + "/adb";
  WriteFile(tool, "#!/bin/sh\necho \"List of devices attached\"\necho \"R1\tdevice\"\necho\n");
  ::chmod(tool.c_str(), 0755);
  ConsoleRunner runner(platform::DefaultEnv(), std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(runner.StartConsole("").ok());
  runner.WriteLines(platform::DefaultEnv().ConsoleCommand(tool, "devices"));
  runner.WriteLines("exit\nexit");
  EXPECT_TRUE(runner.WaitForReader());
  EXPECT_EQ(runner.ReadLine(), "List of devices attached");
  EXPECT_EQ(runner.ReadLine(), "R1\tdevice");
}

TEST_F(LinkTest, ConsoleThatHangsEndsAtTheDeadline) {
  auto started = std::chrono::steady_clock::now();
  {
    ConsoleRunner runner(platform::DefaultEnv(), started + std::chrono::seconds(1));
    ASSERT_TRUE(runner.StartConsole("").ok());
    runner.WriteLines("echo partial; sleep 30");
    EXPECT_FALSE(runner.WaitForReader());
    // Output from before the hang is still delivered although the wait failed.
    EXPECT_EQ(runner.ReadLine(), "partial");
  }
  // The sleep lasts 30 seconds, so finishing within three shows that neither the wait nor the
  // runner's destructor sat it out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}
#endif

}  // namespace
}  // namespace velkor::testing
