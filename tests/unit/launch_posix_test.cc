// Starting programs on POSIX: what only POSIX has (signals, the executable
// bit, the search path, inherited descriptors). The cases both platforms
// share are in launch_test.cc.
#include <fcntl.h>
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
#include "platform/platform.h"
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

  LaunchRequest InTool(const std::string& program, const std::string& line,
                       std::optional<milliseconds> waitLimit = milliseconds(10000)) {
    return LaunchRequest{dir_.string(), program, line, waitLimit};
  }

  velkor::testing::TempDir root_;
  const fs::path dir_ = root_.root() / "tool dir";
};

TEST_F(PosixLaunchTest, ProgramEndedBySignalHasNoExitCode) {
  const LeftBehind watch;
  const LaunchResult result = Launch({"/bin", "sh", "-c \"kill -KILL $$\"", milliseconds(10000)});
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.finished);
  EXPECT_FALSE(result.exitCode.has_value());
  watch.ExpectNothing();
}

TEST_F(PosixLaunchTest, FileThatIsNotExecutableIsNotStarted) {
  WriteScript("adb", "exit 0");
  ASSERT_EQ(::chmod((dir_ / "adb").c_str(), 0644), 0);
  const LeftBehind watch;
  EXPECT_FALSE(Launch(InTool("adb", "devices")).started);
  EXPECT_FALSE(Launch(InTool("adb", "devices", std::nullopt)).started);
  watch.ExpectNothing();
}

TEST_F(PosixLaunchTest, WithoutDirectoryTheWorkingDirectoryStays) {
  const fs::path out = root_.root() / "where.txt";
  const LaunchResult result = Launch({"", "sh", "-c \"pwd -P > '" + out.string() + "'\"", milliseconds(10000)});
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(Lines(velkor::testing::ReadFile(out.string())),
            std::vector<std::string>{fs::canonical(fs::current_path()).string()});
}

TEST_F(PosixLaunchTest, WithoutDirectoryAProgramNotOnThePathIsNotStarted) {
  const LeftBehind watch;
  EXPECT_FALSE(Launch({"", "velkor-no-such-program", "devices", milliseconds(5000)}).started);
  EXPECT_FALSE(Launch({"", "velkor-no-such-program", "devices", std::nullopt}).started);
  watch.ExpectNothing();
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

  const LaunchResult result = Launch(InTool("fds.sh", ""));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  const std::vector<std::string> seen = Lines(velkor::testing::ReadFile(listing.string()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), name), seen.end()) << "descriptor " << name << " was inherited";
  for (int fd : {ends[0], ends[1], high}) ::close(fd);
}

}  // namespace
}  // namespace velkor::platform
