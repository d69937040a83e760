// SPDX-License-Identifier: Apache-2.0
// velkorctl at its password prompt on a terminal of the test's own (a
// pseudo-terminal): echo is off while it waits; a signal that ends it there
// leaves the terminal with echo on again and the exit status a shell shows
// for that signal; a typed password is not echoed and the run goes on with
// echo back on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_env.h"

extern char** environ;

namespace velkorctl {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr char kPrompt[] = "Recorder password: ";

// velkorctl with a pseudo-terminal as its controlling terminal and standard
// handles, without VELKOR_PASSWORD, so that it asks. The test keeps both
// ends: the terminal's settings stay readable after the program has gone.
class OnATerminal {
 public:
  explicit OnATerminal(std::vector<std::string> arguments) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Everything exec needs, made before fork.
    std::vector<std::string> argv{VELKORCTL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> rawArgv;
    for (auto& argument : argv) rawArgv.push_back(argument.data());
    rawArgv.push_back(nullptr);
    std::vector<char*> rawEnvironment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "VELKOR_PASSWORD=", 16) != 0) rawEnvironment.push_back(*entry);
    }
    rawEnvironment.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
      if (slave_ > 2) close(slave_);
      execve(rawArgv[0], rawArgv.data(), rawEnvironment.data());
      _exit(127);
    }
  }
  ~OnATerminal() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  OnATerminal(const OnATerminal&) = delete;
  OnATerminal& operator=(const OnATerminal&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads what the program writes to the terminal until the text is seen
  // or the limit passes.
  bool WaitFor(const std::string& text, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (shown_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !ReadSome(left)) return false;
    }
    return true;
  }

  bool Echoes() const {
    termios settings{};
    return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }

  void Type(const std::string& text) { [[maybe_unused]] ssize_t written = write(master_, text.data(), text.size()); }
  void Signal(int signal) { kill(pid_, signal); }

  // Its exit status, or 128 + the signal that ended it, as a shell shows
  // it; nullopt when it still runs at the limit. What it wrote meanwhile is
  // read, so it is never held on a full terminal.
  std::optional<int> Wait(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_ && Clock::now() < deadline) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      ReadSome(milliseconds(20));
    }
    while (ReadSome(milliseconds(0))) {
    }
    return status_;
  }

  const std::string& shown() const { return shown_; }

 private:
  bool ReadSome(milliseconds limit) {
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return false;
    char chunk[1024];
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    shown_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string shown_;
};

TEST(PasswordPrompt, EchoIsBackOnHoweverThePromptEnds) {
  constexpr char kTyped[] = "typed-secret-97531";
  struct Case {
    const char* name;
    int signal;      // sent at the prompt; 0: a password is typed
    int exitStatus;  // as a shell shows it
  } cases[] = {
      {"Ctrl-C", SIGINT, 128 + SIGINT},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      // /bin/false plays an adb that fails: the run goes on after the
      // prompt and ends with "some failed".
      {"typed", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnATerminal velkorctl({"info", "--all", "--adb", "/bin/false"});
    ASSERT_TRUE(velkorctl.started());
    ASSERT_TRUE(velkorctl.WaitFor(kPrompt, milliseconds(20000))) << velkorctl.shown();
    // Echo goes off just after the prompt is shown.
    ASSERT_TRUE(velkor::testing::Eventually([&] { return !velkorctl.Echoes(); }, milliseconds(5000)));
    if (c.signal != 0) {
      velkorctl.Signal(c.signal);
    } else {
      velkorctl.Type(std::string(kTyped) + "\n");
    }
    EXPECT_EQ(velkorctl.Wait(milliseconds(30000)), c.exitStatus) << velkorctl.shown();
    EXPECT_TRUE(velkorctl.Echoes());
    EXPECT_EQ(velkorctl.shown().find(kTyped), std::string::npos) << "the password was echoed";
  }
}

}  // namespace
}  // namespace velkorctl
