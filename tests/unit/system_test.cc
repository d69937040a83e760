// SPDX-License-Identifier: Apache-2.0
// Executable path, clock, conventions and standard output of the real Env,
// the same on POSIX and Windows (what differs is in system_probe_*.cc).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/env.h"
#include "system_probe.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

TEST(ExecutablePathTest, IsTheFullPathOfThisTestProgram) {
  const Result<std::string> found = DefaultEnv().ExecutablePath();
  ASSERT_TRUE(found.ok()) << found.status().ToString();
  const std::string& path = found.value();
  EXPECT_TRUE(fs::path(path).is_absolute()) << path;
  EXPECT_EQ(path.substr(path.rfind(testing::kPathSeparator) + 1), testing::kTestProgramFileName);
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST(PlatformNamesTest, SeparatorAndConsoleLineEnd) {
  EXPECT_EQ(DefaultEnv().PathSeparator(), testing::kPathSeparator);
  EXPECT_EQ(DefaultEnv().ConsoleLineEnd(), testing::kConsoleLineEnd);
}

// The seconds come from a coarser clock than system_clock's (on Linux the
// kernel's coarse clock, a tick behind at most), so just after a second
// begins they may still name the one before.
TEST(ClockTest, UtcSecondsAreTheSystemClock) {
  auto systemSeconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = systemSeconds();
  const std::int64_t seconds = DefaultEnv().UtcSeconds();
  const std::int64_t after = systemSeconds();
  EXPECT_GE(seconds, before - 1);
  EXPECT_LE(seconds, after);
}

class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(output_.redirected()); }

  testing::StandardOutputToFile output_;
};

TEST_F(StandardOutputTest, WritesExactlyTheBytesAndAtOnce) {
  // On Windows standard output is in text mode: written through it
  // unchanged, the LF of CR LF would become another CR LF.
  DefaultEnv().WriteStandardOutput("connect error !");
  EXPECT_EQ(output_.Written(), "connect error !");
  DefaultEnv().WriteStandardOutput("execute adb.exe error\r\n");
  EXPECT_EQ(output_.Written(), "connect error !execute adb.exe error\r\n");
}

TEST_F(StandardOutputTest, PercentSignsAndOtherBytesAreNotInterpreted) {
  DefaultEnv().WriteStandardOutput("100% %s %d \\ \xD5\xC5\n");
  EXPECT_EQ(output_.Written(), "100% %s %d \\ \xD5\xC5\n");
}

}  // namespace
}  // namespace velkor::platform
