// SPDX-License-Identifier: Apache-2.0
// The device listing through a fake console: what is started and written,
// the slots filled, and the 30-second deadline of a console that hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/command_line.h"
#include "core/console_runner.h"
#include "link_fake_fixture.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;

// Reads each slot at a fixed stride of kDeviceSlotSize bytes and takes the text up to its first
// NUL, so slot 2 starts at list + 2 * kDeviceSlotSize whatever the length of the serials before
// it. A negative count gives an empty result, because the loop never runs.
std::vector<std::string> Slots(const char* list, int count) {
  std::vector<std::string> serials;
  for (int i = 0; i < count; ++i) serials.emplace_back(list + kDeviceSlotSize * i);
  return serials;
}

// The console's own quoting and line ends, as the Env gives them: the
// POSIX shell's single quotes and LF, cmd.exe's double quotes and CR LF.
TEST(ConsoleListingTest, ListingStartsTheConsoleAndRunsTheToolBesideTheProgram) {
  struct Case {
    bool windows;
    const char* executable;
    const char* command;
    const char* end;
  };
  // In the first row the apostrophe cannot stand inside single quotes, so the quoting closes, adds
  // an escaped apostrophe and opens again. In the second row the double quotes keep both the
  // spaces and the & from splitting the command.
  const Case cases[] = {
      {false, "/opt/it's here/Host", "'/opt/it'\\''s here/adb/adb' devices", "\n"},
      {true, "C:\\Program Files\\R & D\\Host.exe", "\"C:\\Program Files\\R & D\\adb\\adb.exe\" devices", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    FakeEnv env;
    env.SetWindowsConventions(c.windows);
    env.SetExecutablePath(c.executable);
    env.SetConsole({true, "List of devices attached\nAAA\tdevice\nBBB\toffline\n\n", true});
    Library lib(env, Variant::kStandard, "123456");
    char buffer[kOwnListSlots * kDeviceSlotSize] = {};
    char* list = buffer;
    // Starts at a value no listing gives, so a count that was not filled in cannot pass as an
    // empty or a correct one.
    int32_t count = -1;
    EXPECT_EQ(lib.ListDevices(&count, &list), 0);
    EXPECT_THAT(Slots(buffer, count), ElementsAre("AAA", "BBB"));
    EXPECT_THAT(env.ConsoleStarts(), ElementsAre(""));
    const std::string end = c.end;
    // Three writes are expected, each with its own line end: the command once, then exit twice.
    EXPECT_THAT(env.ConsoleWrites(), ElementsAre(c.command + end, "exit" + end, "exit" + end));
    EXPECT_TRUE(env.LaunchLines().empty());
  }
}

TEST_F(FakeLinkTest, ConsoleThatHangsEndsTheListingAtThirtySecondsWithWhatWasRead) {
  env_.SetConsole({true, "List of devices attached\nSER1\tdevice\n", false});
  auto lib = MakeLibrary();
  char buffer[kOwnListSlots * kDeviceSlotSize] = {};
  char* list = buffer;
  int32_t count = -1;
  // The real clock is used here and the fake's further down: the listing must use up its limit in
  // fake time while taking hardly any real time.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(lib->ListDevices(&count, &list), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));  // no real waiting
  EXPECT_THAT(Slots(buffer, count), ElementsAre("SER1"));
  EXPECT_GE(env_.Elapsed(), kListingTimeLimit);
  EXPECT_LT(env_.Elapsed(), kListingTimeLimit + std::chrono::milliseconds(200));
}

TEST_F(FakeLinkTest, ConsoleThatDoesNotStartListsNothing) {
  env_.SetConsole({false, "", true});
  auto lib = MakeLibrary();
  char buffer[64];
  // Filled with a visible byte rather than zeros, so even a single terminating NUL written into
  // the list would show.
  std::memset(buffer, 'q', sizeof buffer);
  char* list = buffer;
  // Not 0 beforehand, so the listing has to write the zero itself.
  int32_t count = 7;
  EXPECT_EQ(lib->ListDevices(&count, &list), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'q'));
}

TEST_F(FakeLinkTest, OwnListKeepsOlderSlots) {
  auto lib = MakeLibrary();
  int32_t count = 0;
  env_.SetConsole({true, "List of devices attached\nAAA\tdevice\nBBB\tdevice\nCCC\tdevice\n\n", true});
  char* list = lib->ListDevicesIntoOwnList(&count);
  EXPECT_EQ(count, 3);
  env_.SetConsole({true, "List of devices attached\nDDD\tdevice\n\n", true});
  EXPECT_EQ(lib->ListDevicesIntoOwnList(&count), list);
  EXPECT_EQ(count, 1);
  // Three slots are read although the count is 1: the second listing writes slot 0 alone, so DDD
  // replaces AAA while BBB and CCC stay from the first. A caller must therefore go by the count,
  // not by the slots that hold text.
  EXPECT_THAT(Slots(list, 3), ElementsAre("DDD", "BBB", "CCC"));
}

TEST_F(FakeLinkTest, EarlyListingRunsTheDeviceShellAndTouchesNeither) {
  env_.SetConsole({true, "shell output\n", true});
  auto lib = MakeLibrary(Variant::kEarly);
  // The call reports success, yet 9 must still be there afterwards: in this variant the count is
  // no sign of how many devices were found.
  int32_t count = 9;
  char buffer[64];
  std::memset(buffer, 'q', sizeof buffer);
  char* list = buffer;
  EXPECT_EQ(lib->ListDevices(&count, &list), 0);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'q'));
  // The tool folder is not known before a login: the tool's bare name.
  const std::string tool = "/adb";
  // The tool is the console's start command itself, where the standard listing starts the console
  // with an empty command and writes the tool's line into it.
  EXPECT_THAT(env_.ConsoleStarts(), ElementsAre(JoinCommandLine({tool, "shell"})));
}

TEST(ConsoleRunnerTest, WaitsAreMeasuredByTheEnvsClock) {
  FakeEnv env;
  env.SetConsole({true, "partial\n", false});
  // The deadline comes from the Env's clock, the one the runner waits by; a deadline from the real
  // clock would not be comparable with it.
  auto deadline = env.SteadyNow() + std::chrono::seconds(1);
  ConsoleRunner runner(env, deadline);
  ASSERT_TRUE(runner.StartConsole("").ok());
  runner.WriteLines("echo partial\nexit");
  // False says the output had not ended by the deadline. The line that came before it is kept and
  // can still be read.
  EXPECT_FALSE(runner.WaitForReader());
  EXPECT_EQ(runner.ReadLine(), "partial");
  EXPECT_GE(env.SteadyNow(), deadline);
}

}  // namespace
}  // namespace velkor::testing
