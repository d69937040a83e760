// Starting programs on POSIX: no shell, Windows argument rules, the given
// working directory, no inherited descriptors and no zombie children.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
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
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Child {
  int pid;
  char state;
};

// Every process whose parent is this one, from /proc.
std::vector<Child> ChildrenOfThisProcess() {
  std::vector<Child> children;
  const pid_t self = ::getpid();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;  // ended meanwhile
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = '?';
    int parent = 0;
    rest >> state >> parent;
    if (parent == self) children.push_back({std::stoi(name), state});
  }
  return children;
}

std::string Describe(const std::vector<Child>& children) {
  std::string text;
  for (const Child& child : children) text += std::to_string(child.pid) + " (" + child.state + ") ";
  return text;
}

void ExpectNoChildren() {
  const std::vector<Child> children = ChildrenOfThisProcess();
  EXPECT_TRUE(children.empty()) << "children left: " << Describe(children);
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool WaitForFile(const fs::path& path, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (fs::exists(path) && fs::file_size(path) > 0) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A fresh folder with a blank in its name (like "Program Files") for the
// programs a test writes, removed afterwards.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velkor-launch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ / "tool dir";
    fs::create_directory(dir_);
    ExpectNoChildren();
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Writes an executable shell script into the tool folder.
  void WriteScript(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    {
      std::ofstream file(path, std::ios::binary);
      file << "#!/bin/sh\n" << body << "\n";
    }
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  // Quoted for the shell script's own use.
  static std::string ShellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

  LaunchRequest InTool(const std::string& program, const std::string& line,
                       std::optional<milliseconds> waitLimit = milliseconds(10000)) {
    return LaunchRequest{dir_.string(), program, line, waitLimit};
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(LaunchTest, AwaitedProgramGivesItsExitCode) {
  const LaunchResult result = Launch({"/bin", "sh", "-c \"exit 3\"", milliseconds(10000)});
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 3);
  ExpectNoChildren();
}

TEST_F(LaunchTest, AwaitedProgramThatSucceedsGivesZero) {
  const LaunchResult result = Launch({"/bin", "true", "", milliseconds(10000)});
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0);
  ExpectNoChildren();
}

TEST_F(LaunchTest, AwaitReturnsWhenTheProgramEndsNotAtTheLimit) {
  const auto start = Clock::now();
  const LaunchResult result = Launch({"/bin", "sh", "-c \"exit 0\"", milliseconds(20000)});
  EXPECT_TRUE(result.finished);
  EXPECT_LT(Since(start), milliseconds(5000));
}

TEST_F(LaunchTest, ProgramEndedBySignalHasNoExitCode) {
  const LaunchResult result = Launch({"/bin", "sh", "-c \"kill -KILL $$\"", milliseconds(10000)});
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.finished);
  EXPECT_FALSE(result.exitCode.has_value());
  ExpectNoChildren();
}

TEST_F(LaunchTest, MissingProgramIsNotStarted) {
  for (const std::optional<milliseconds> waitLimit : {std::optional<milliseconds>(milliseconds(5000)),
                                                      std::optional<milliseconds>()}) {
    const LaunchResult result = Launch(InTool("adb", "devices", waitLimit));
    EXPECT_FALSE(result.started) << (waitLimit ? "awaited" : "not awaited");
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(result.exitCode.has_value());
    ExpectNoChildren();
  }
}

TEST_F(LaunchTest, MissingDirectoryIsNotStarted) {
  for (const std::optional<milliseconds> waitLimit : {std::optional<milliseconds>(milliseconds(5000)),
                                                      std::optional<milliseconds>()}) {
    const LaunchResult result = Launch({(root_ / "no such dir").string(), "sh", "-c \"exit 0\"", waitLimit});
    EXPECT_FALSE(result.started) << (waitLimit ? "awaited" : "not awaited");
    ExpectNoChildren();
  }
}

TEST_F(LaunchTest, FileThatIsNotExecutableIsNotStarted) {
  WriteScript("adb", "exit 0");
  ASSERT_EQ(::chmod((dir_ / "adb").c_str(), 0644), 0);
  EXPECT_FALSE(Launch(InTool("adb", "devices")).started);
  EXPECT_FALSE(Launch(InTool("adb", "devices", std::nullopt)).started);
  ExpectNoChildren();
}

TEST_F(LaunchTest, WaitLimitShorterThanTheProgramEndsTheWaitAndLeavesNoZombie) {
  const auto start = Clock::now();
  const LaunchResult result = Launch({"/bin", "sh", "-c \"sleep 5\"", milliseconds(300)});
  const milliseconds elapsed = Since(start);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.finished);
  EXPECT_FALSE(result.exitCode.has_value());
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(2000));
  ExpectNoChildren();
}

TEST_F(LaunchTest, NotAwaitedReturnsAtOnceAndLeavesNoChild) {
  const fs::path marker = root_ / "ran.txt";
  WriteScript("slow.sh", "sleep 2\necho done > " + ShellQuoted(marker));
  const auto start = Clock::now();
  const LaunchResult result = Launch(InTool("slow.sh", "", std::nullopt));
  EXPECT_LT(Since(start), milliseconds(1000));
  EXPECT_TRUE(result.started);
  // The program runs on, but not as a child of ours: nothing to reap.
  ExpectNoChildren();
  EXPECT_TRUE(WaitForFile(marker, milliseconds(10000))) << "the program did not run";
  ExpectNoChildren();
}

TEST_F(LaunchTest, ArgumentLineIsSplitByTheWindowsRulesWithoutAShell) {
  const fs::path out = root_ / "args.txt";
  WriteScript("args.sh", "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " + ShellQuoted(out));
  const std::string line =
      R"(plain   "two words" "" "say \"hi\"" trailing\ "quoted trailing\\" a&b;c $HOME * `id` 'x y')";
  const LaunchResult result = Launch(InTool("args.sh", line));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  const std::vector<std::string> expected = {"12",           "plain", "two words", "",    R"(say "hi")",
                                             R"(trailing\)", R"(quoted trailing\)", "a&b;c", "$HOME", "*",
                                             "`id`",         "'x",    "y'"};
  EXPECT_EQ(Lines(ReadFile(out)), expected);
}

TEST_F(LaunchTest, WorkingDirectoryIsTheProgramsFolder) {
  WriteScript("where.sh", "pwd -P > where.txt");
  const LaunchResult result = Launch(InTool("where.sh", ""));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_TRUE(fs::exists(dir_ / "where.txt")) << "not written in the program's folder";
  EXPECT_EQ(Lines(ReadFile(dir_ / "where.txt")), std::vector<std::string>{fs::canonical(dir_).string()});
}

TEST_F(LaunchTest, WithoutDirectoryTheProgramIsFoundOnThePathAndTheWorkingDirectoryStays) {
  const fs::path out = root_ / "where.txt";
  const LaunchResult result = Launch({"", "sh", "-c \"pwd -P > '" + out.string() + "'\"", milliseconds(10000)});
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(Lines(ReadFile(out)), std::vector<std::string>{fs::canonical(fs::current_path()).string()});
}

TEST_F(LaunchTest, WithoutDirectoryAProgramNotOnThePathIsNotStarted) {
  EXPECT_FALSE(Launch({"", "velkor-no-such-program", "devices", milliseconds(5000)}).started);
  EXPECT_FALSE(Launch({"", "velkor-no-such-program", "devices", std::nullopt}).started);
  ExpectNoChildren();
}

TEST_F(LaunchTest, ProgramDoesNotInheritOurDescriptors) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // deliberately without close-on-exec
  const int high = ::fcntl(ends[1], F_DUPFD, 200);
  ASSERT_GE(high, 200);
  ASSERT_EQ(::fcntl(high, F_GETFD) & FD_CLOEXEC, 0);
  const std::string name = std::to_string(high);

  const fs::path listing = root_ / "fds.txt";
  WriteScript("fds.sh", "ls /proc/self/fd > " + ShellQuoted(listing));
  // The listing does show a descriptor that is inherited.
  ASSERT_EQ(std::system(("'" + (dir_ / "fds.sh").string() + "'").c_str()), 0);
  const std::vector<std::string> inherited = Lines(ReadFile(listing));
  ASSERT_NE(std::find(inherited.begin(), inherited.end(), name), inherited.end());
  fs::remove(listing);

  const LaunchResult result = Launch(InTool("fds.sh", ""));
  ASSERT_TRUE(result.started);
  ASSERT_EQ(result.exitCode, 0);
  const std::vector<std::string> seen = Lines(ReadFile(listing));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), name), seen.end()) << "descriptor " << name << " was inherited";
  for (int fd : {ends[0], ends[1], high}) ::close(fd);
}

TEST_F(LaunchTest, ProgramRunningOnInTheBackgroundHoldsNoPipeOfOurs) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // deliberately without close-on-exec
  WriteScript("linger.sh", "sleep 3");
  const LaunchResult result = Launch(InTool("linger.sh", "", std::nullopt));
  ASSERT_TRUE(result.started);
  ::close(ends[1]);
  // With no other writer the read end sees the end at once; a leaked copy
  // in the program would hold it open for three seconds.
  pollfd readable{ends[0], POLLIN, 0};
  EXPECT_EQ(::poll(&readable, 1, 1000), 1);
  char byte;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  ::close(ends[0]);
  ExpectNoChildren();
}

}  // namespace
}  // namespace velkor::platform
