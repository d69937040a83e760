// SPDX-License-Identifier: Apache-2.0
#include <errno.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launch_probe.h"

namespace velkor::platform::testing {
namespace {

namespace fs = std::filesystem;

// state is the kernel's letter for the process; Z in a failure message means it ended but was not
// reaped.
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
    // With "42 (a) b) S 7" the last parenthesis leaves " S 7": state S, parent 7. A failed parse
    // leaves parent 0, which never equals our own pid.
    std::istringstream rest(stat.substr(close + 1));
    char state = '?';
    int parent = 0;
    rest >> state >> parent;
    if (parent == self) children.push_back({std::stoi(name), state});
  }
  return children;
}

void ExpectNoChildren() {
  const std::vector<Child> children = ChildrenOfThisProcess();
  std::string left;
  for (const Child& child : children) left += std::to_string(child.pid) + " (" + child.state + ") ";
  EXPECT_TRUE(children.empty()) << "children left: " << left;
  // Cleared so that ECHILD can only come from this waitpid. A result of 0 would mean a child still
  // running, a pid one that had ended unreaped.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace

const char kStandInFileName[] = "adb";
const char kShellWordsLine[] = "$HOME * `id`";
const char kShellWordsJson[] = R"("$HOME","*","`id`")";

// The inner quotes keep "exit 4" one argument; without them sh -c would run a bare exit and take 4
// as its $0.
Program ShellExitingWith(int code) { return {"", "sh", "-c \"exit " + std::to_string(code) + "\""}; }

// Without a core file: the shell sends itself the signal a crash raises.
Program ProgramThatCrashes() { return {"", "sh", "-c \"ulimit -c 0; kill -SEGV $$\""}; }
const char kCrashName[] = "SIGSEGV";

// The starting point is no children at all, so there is no count to remember.
LeftBehind::LeftBehind() { ExpectNoChildren(); }

void LeftBehind::ExpectNothing() const { ExpectNoChildren(); }

InheritablePipe::InheritablePipe() {
  int ends[2];
  made_ = ::pipe(ends) == 0;  // deliberately without close-on-exec
  if (made_) {
    read_ = ends[0];
    write_ = ends[1];
  }
}

InheritablePipe::~InheritablePipe() {
  CloseWriteEnd();
  if (read_ != -1) ::close(static_cast<int>(read_));
}

void InheritablePipe::CloseWriteEnd() {
  if (write_ != -1) ::close(static_cast<int>(write_));
  // Keeps the destructor's call from closing a descriptor number that may have been reused.
  write_ = -1;
}

// Call CloseWriteEnd() first, or our own end keeps the pipe open. poll gives 0 at the limit and
// also wakes for a hang-up, where read returns 0; a byte from a writer returns 1 and so false.
bool InheritablePipe::ReadSeesEndWithin(std::chrono::milliseconds limit) {
  pollfd readable{static_cast<int>(read_), POLLIN, 0};
  if (::poll(&readable, 1, static_cast<int>(limit.count())) != 1) return false;
  char byte;
  return ::read(static_cast<int>(read_), &byte, 1) == 0;
}

}  // namespace velkor::platform::testing
