// Starting programs on Windows: shell execution of the program in its
// folder, hidden, with the argument line as the program's own command line
// (no shell reads it), awaited up to a limit or not at all, and no handle
// kept for a program that is not awaited. The program is the stand-in
// bridge tool, which records how it was started.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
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

DWORD HandleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

// A fresh folder with a blank in its name (like "Program Files") holding a
// copy of the stand-in tool as adb.exe; its call log and settings go
// through the environment.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velkor-launch-" + std::to_string(::GetCurrentProcessId()));
    dir_ = root_ / "tool dir";
    fs::create_directories(dir_);
    fs::copy_file(VELKOR_FAKE_ADB, dir_ / "adb.exe", fs::copy_options::overwrite_existing);
    log_ = root_ / "calls.log";
    Set("FAKE_ADB_LOG", log_.string());
  }
  void TearDown() override {
    for (const char* name : {"FAKE_ADB_LOG", "FAKE_ADB_EXIT", "FAKE_ADB_SLEEP_MS"}) ::SetEnvironmentVariableA(name, nullptr);
    // A program left running may still hold its folder for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::error_code failed;
      fs::remove_all(root_, failed);
      if (!failed) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
  }

  // For the programs we start (they inherit our environment).
  static void Set(const char* name, const std::string& value) { ::SetEnvironmentVariableA(name, value.c_str()); }

  LaunchRequest InTool(const std::string& line, std::optional<milliseconds> waitLimit = milliseconds(10000)) {
    return LaunchRequest{dir_.string(), "adb.exe", line, waitLimit};
  }

  // Each call: working directory, TAB, arguments joined by blanks, TAB,
  // arguments as a JSON array.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(ReadFile(log_));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  fs::path root_;
  fs::path dir_;
  fs::path log_;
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
    const DWORD handlesBefore = HandleCount();
    for (const LaunchRequest& request :
         {LaunchRequest{dir_.string(), "missing.exe", "devices", waitLimit},
          LaunchRequest{(root_ / "no such dir").string(), "adb.exe", "devices", waitLimit}}) {
      const LaunchResult result = Launch(request);
      EXPECT_FALSE(result.started) << request.directory << " " << request.program;
      EXPECT_FALSE(result.finished);
      EXPECT_FALSE(result.exitCode.has_value());
    }
    EXPECT_LE(HandleCount(), handlesBefore);
  }
}

TEST_F(LaunchTest, WaitLimitShorterThanTheProgramEndsTheWait) {
  Set("FAKE_ADB_SLEEP_MS", "4000");
  const DWORD handlesBefore = HandleCount();
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("version", milliseconds(300)));
  const milliseconds elapsed = Since(start);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.finished);
  EXPECT_FALSE(result.exitCode.has_value());
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(2000));
  EXPECT_LE(HandleCount(), handlesBefore) << "the process handle was kept";
}

TEST_F(LaunchTest, NotAwaitedReturnsAtOnceKeepsNoHandleAndTheProgramRuns) {
  Set("FAKE_ADB_SLEEP_MS", "1500");
  const DWORD handlesBefore = HandleCount();
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("push a b", std::nullopt));
  EXPECT_LT(Since(start), milliseconds(1000));
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.finished);
  EXPECT_LE(HandleCount(), handlesBefore) << "the process handle was kept";
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000))) << "the program did not run";
  EXPECT_NE(Calls().at(0).find("\tpush a b\t"), std::string::npos);
}

TEST_F(LaunchTest, ArgumentLineReachesTheProgramAsItsCommandLine) {
  // The program's runtime splits the line by the Windows rules; nothing on
  // the way expands variables or reads & | < > as a shell would.
  const std::string line =
      R"(plain   "two words" "" "say \"hi\"" trailing\ "quoted trailing\\" a&b;c %PATH% <in >out |x 'x y')";
  const LaunchResult result = Launch(InTool(line));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string arguments = calls[0].substr(calls[0].rfind('\t') + 1);
  EXPECT_EQ(arguments,
            R"(["plain","two words","","say \"hi\"","trailing\\","quoted trailing\\","a&b;c","%PATH%","<in",)"
            R"(">out","|x","'x","y'"])");
}

TEST_F(LaunchTest, WorkingDirectoryIsTheProgramsFolder) {
  ASSERT_TRUE(Launch(InTool("version")).finished);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(fs::path(calls[0].substr(0, calls[0].find('\t'))), dir_);
}

TEST_F(LaunchTest, WithoutFolderTheProgramIsFoundTheUsualWay) {
  const LaunchResult result = Launch({"", "cmd.exe", "/c exit 4", milliseconds(10000)});
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 4);
}

TEST_F(LaunchTest, ProgramInheritsNoHandleOfOurs) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  Set("FAKE_ADB_SLEEP_MS", "3000");
  ASSERT_TRUE(Launch(InTool("version", std::nullopt)).started);
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000)));
  ::CloseHandle(writeEnd);
  // With no other writer the read ends at once; a copy in the program would
  // hold it open for three seconds.
  const auto start = Clock::now();
  char byte;
  DWORD got = 0;
  EXPECT_FALSE(::ReadFile(readEnd, &byte, 1, &got, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_LT(Since(start), milliseconds(1500));
  ::CloseHandle(readEnd);
}

}  // namespace
}  // namespace velkor::platform
