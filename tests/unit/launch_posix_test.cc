// SPDX-License-Identifier: Apache-2.0
// Starting programs on POSIX: what only POSIX has (signals by name, the
// executable bit and errno's words, the search path, inherited descriptors,
// a server that keeps the output open). The cases both platforms share are
// in launch_test.cc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "launch_probe.h"
#include "platform/env.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::LeftBehind;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A folder with a blank in its name for the shell scripts a test writes.
class PosixLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir_); }

  // Writes an executable shell script into the tool folder.
  void WriteScript(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    velkor::testing::WriteFile(path.string(), "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  // Quoted for the shell script's own use.
  static std::string ShellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

  Program InTool(const std::string& program, const std::string& line) const {
    return Program{dir_.string(), program, line};
  }

  static Env& env() { return DefaultEnv(); }

  velkor::testing::TempDir root_;
  const fs::path dir_ = root_.root() / "tool dir";
};

TEST_F(PosixLaunchTest, SignalThatEndsTheProgramIsNamed) {
  struct Case {
    const char* signal;
    const char* name;
  };
  for (const Case& c : {Case{"KILL", "SIGKILL"}, Case{"ABRT", "SIGABRT"}, Case{"TERM", "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    const LeftBehind watch;
    const Result<LaunchOutcome> run = env().RunProgram(
        {"/bin", "sh", std::string("-c \"ulimit -c 0; kill -") + c.signal + " $$\""}, milliseconds(10000));
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value(), LaunchOutcome::Signalled(c.name));
    watch.ExpectNothing();
  }
}

TEST_F(PosixLaunchTest, StandardErrorIsKeptUpToTheCrash) {
  WriteScript("adb", "echo 'error: more than one device/emulator' >&2; kill -SEGV $$");
  const Result<LaunchOutcome> run = env().RunProgram(InTool("adb", "forward tcp:0 tcp:9000"), milliseconds(10000));
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->signal, "SIGSEGV");
  EXPECT_EQ(run->errors, "error: more than one device/emulator\n");
}

// The OS's words: exec's errno as strerror gives it, after the path.
TEST_F(PosixLaunchTest, ProgramThatCannotStartSaysWhy) {
  WriteScript("adb", "exit 0");
  ASSERT_EQ(::chmod((dir_ / "adb").c_str(), 0644), 0);
  struct Case {
    Program program;
    std::string message;
  };
  const Case cases[] = {
      {InTool("adb", "devices"), (dir_ / "adb").string() + ": Permission denied"},
      {InTool("missing", "devices"), (dir_ / "missing").string() + ": No such file or directory"},
      {{"", "velkor-no-such-program", "devices"},
       "velkor-no-such-program (looked for on PATH): No such file or directory"},
  };
  const LeftBehind watch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(env().StartProgram(c.program), Status::Failure(Cause::kSystem, c.message));
    EXPECT_EQ(env().RunProgram(c.program, milliseconds(5000)).status(), Status::Failure(Cause::kSystem, c.message));
  }
  watch.ExpectNothing();
}

TEST_F(PosixLaunchTest, WithoutDirectoryTheWorkingDirectoryStays) {
  const fs::path out = root_.root() / "where.txt";
  const Result<LaunchOutcome> run =
      env().RunProgram({"", "sh", "-c \"pwd -P > '" + out.string() + "'\""}, milliseconds(10000));
  ASSERT_TRUE(run.ok());
  ASSERT_EQ(run->exitCode, 0);
  EXPECT_EQ(Lines(velkor::testing::ReadFile(out.string())),
            std::vector<std::string>{fs::canonical(fs::current_path()).string()});
}

// A server the program starts may keep its output open for good: the run
// ends with the program, not with the pipe.
TEST_F(PosixLaunchTest, RunEndsWithTheProgramWhileWhatItStartedHoldsItsOutput) {
  const fs::path server = root_.root() / "server.pid";
  WriteScript("adb", "echo started; sleep 5 & echo $! > " + ShellQuoted(server) + "; exit 0");
  const auto start = std::chrono::steady_clock::now();
  const Result<LaunchOutcome> run = env().RunProgram(InTool("adb", "start-server"), milliseconds(10000));
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string pid = velkor::testing::ReadFile(server.string());
  if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value(), LaunchOutcome::Exited(0, "started\n"));
  EXPECT_LT(took, milliseconds(2000));
}

TEST_F(PosixLaunchTest, ProgramDoesNotInheritOurDescriptors) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // deliberately without close-on-exec
  const int high = ::fcntl(ends[1], F_DUPFD, 200);
  ASSERT_GE(high, 200);
  ASSERT_EQ(::fcntl(high, F_GETFD) & FD_CLOEXEC, 0);
  const std::string name = std::to_string(high);

  const fs::path listing = root_.root() / "fds.txt";
  WriteScript("fds.sh", "ls /proc/self/fd > " + ShellQuoted(listing));
  // The listing does show a descriptor that is inherited.
  ASSERT_EQ(std::system(("'" + (dir_ / "fds.sh").string() + "'").c_str()), 0);
  const std::vector<std::string> inherited = Lines(velkor::testing::ReadFile(listing.string()));
  ASSERT_NE(std::find(inherited.begin(), inherited.end(), name), inherited.end());
  fs::remove(listing);

  const Result<LaunchOutcome> run = env().RunProgram(InTool("fds.sh", ""), milliseconds(10000));
  ASSERT_TRUE(run.ok());
  ASSERT_EQ(run->exitCode, 0);
  const std::vector<std::string> seen = Lines(velkor::testing::ReadFile(listing.string()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), name), seen.end()) << "descriptor " << name << " was inherited";
  for (int fd : {ends[0], ends[1], high}) ::close(fd);
}

}  // namespace
}  // namespace velkor::platform
