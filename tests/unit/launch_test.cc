// Starting programs, the same on POSIX and Windows: no shell reads the
// argument line (the program gets it split by the Windows rules), the
// program runs in its folder, awaited up to a limit or not at all, and
// nothing of it is left with us. The program is the stand-in bridge tool,
// which records how it was started; what each platform watches for is in
// launch_probe_*.cc.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launch_probe.h"
#include "platform/platform.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::InheritablePipe;
using testing::LeftBehind;
using velkor::testing::ScopedEnv;
using Clock = std::chrono::steady_clock;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

bool WaitForFile(const fs::path& path, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    std::error_code ignored;
    if (fs::exists(path, ignored) && fs::file_size(path, ignored) > 0) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// A folder with a blank in its name (like "Program Files") holding a copy of
// the stand-in; its call log and settings go through the environment.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_);
    fs::copy_file(VELKOR_FAKE_ADB, dir_ / testing::kStandInFileName);
  }
  void TearDown() override {
    // The latest first, so that each puts back what it found.
    while (!settings_.empty()) settings_.pop_back();
    // A program left running may still hold its folder for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::error_code failed;
      fs::remove_all(dir_, failed);
      if (!failed) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
  }

  // For the programs we start (they inherit our environment).
  void Set(const char* name, const std::string& value) { settings_.push_back(std::make_unique<ScopedEnv>(name, value)); }

  LaunchRequest InTool(const std::string& line, std::optional<milliseconds> waitLimit = milliseconds(10000)) {
    return LaunchRequest{dir_.string(), testing::kStandInFileName, line, waitLimit};
  }

  // Each call: working directory, TAB, arguments joined by blanks, TAB,
  // arguments as a JSON array.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(velkor::testing::ReadFile(log_));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  velkor::testing::TempDir root_;
  const fs::path dir_ = root_.root() / "tool dir";
  const std::string log_ = root_.File("calls.log");
  std::vector<std::unique_ptr<ScopedEnv>> settings_;
  ScopedEnv logSetting_{"FAKE_ADB_LOG", log_};
};

TEST_F(LaunchTest, AwaitedProgramGivesItsExitCode) {
  for (int code : {0, 3, 255}) {
    Set("FAKE_ADB_EXIT", std::to_string(code));
    const LaunchResult result = Launch(InTool("version"));
    EXPECT_TRUE(result.started) << code;
    EXPECT_TRUE(result.finished) << code;
    EXPECT_EQ(result.exitCode, code);
  }
}

TEST_F(LaunchTest, AwaitReturnsWhenTheProgramEndsNotAtTheLimit) {
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("version", milliseconds(20000)));
  EXPECT_TRUE(result.finished);
  EXPECT_LT(Since(start), milliseconds(5000));
}

TEST_F(LaunchTest, MissingProgramOrFolderIsNotStarted) {
  for (const std::optional<milliseconds> waitLimit :
       {std::optional<milliseconds>(milliseconds(5000)), std::optional<milliseconds>()}) {
    SCOPED_TRACE(waitLimit ? "awaited" : "not awaited");
    const LeftBehind watch;
    for (const LaunchRequest& request :
         {LaunchRequest{dir_.string(), "missing", "devices", waitLimit},
          LaunchRequest{(root_.root() / "no such dir").string(), testing::kStandInFileName, "devices", waitLimit}}) {
      const LaunchResult result = Launch(request);
      EXPECT_FALSE(result.started) << request.directory << " " << request.program;
      EXPECT_FALSE(result.finished);
      EXPECT_FALSE(result.exitCode.has_value());
    }
    watch.ExpectNothing();
  }
}

TEST_F(LaunchTest, WaitLimitShorterThanTheProgramEndsTheWaitAndLeavesNothing) {
  Set("FAKE_ADB_SLEEP_MS", "4000");
  const LeftBehind watch;
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("version", milliseconds(300)));
  const milliseconds elapsed = Since(start);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.finished);
  EXPECT_FALSE(result.exitCode.has_value());
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(2000));
  watch.ExpectNothing();
}

TEST_F(LaunchTest, NotAwaitedReturnsAtOnceLeavesNothingAndTheProgramRuns) {
  Set("FAKE_ADB_SLEEP_MS", "1500");
  const LeftBehind watch;
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("push a b", std::nullopt));
  EXPECT_LT(Since(start), milliseconds(1000));
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.finished);
  // The program runs on, but nothing of it stays with us.
  watch.ExpectNothing();
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000))) << "the program did not run";
  EXPECT_NE(Calls().at(0).find("\tpush a b\t"), std::string::npos);
  watch.ExpectNothing();
}

TEST_F(LaunchTest, ArgumentLineIsSplitByTheWindowsRulesWithoutAShell) {
  const std::string line = std::string(R"(plain   "two words" "" "say \"hi\"" trailing\ "quoted trailing\\" a&b;c )") +
                           testing::kShellWordsLine + " 'x y'";
  const LaunchResult result = Launch(InTool(line));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].substr(calls[0].rfind('\t') + 1),
            std::string(R"(["plain","two words","","say \"hi\"","trailing\\","quoted trailing\\","a&b;c",)") +
                testing::kShellWordsJson + R"(,"'x","y'"])");
}

TEST_F(LaunchTest, WorkingDirectoryIsTheProgramsFolder) {
  ASSERT_TRUE(Launch(InTool("version")).finished);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(fs::equivalent(calls[0].substr(0, calls[0].find('\t')), dir_)) << calls[0];
}

TEST_F(LaunchTest, WithoutFolderTheProgramIsFoundTheUsualWay) {
  const LaunchResult result = Launch(testing::ShellExitingWith(4));
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 4);
}

TEST_F(LaunchTest, ProgramRunningOnHoldsNoPipeOfOurs) {
  InheritablePipe pipe;
  ASSERT_TRUE(pipe.made());
  Set("FAKE_ADB_SLEEP_MS", "3000");
  ASSERT_TRUE(Launch(InTool("version", std::nullopt)).started);
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000)));
  pipe.CloseWriteEnd();
  // With no other writer the read sees the end at once; a copy in the
  // program would hold it open for three seconds.
  EXPECT_TRUE(pipe.ReadSeesEndWithin(milliseconds(1500)));
}

}  // namespace
}  // namespace velkor::platform
