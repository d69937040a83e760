// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "sim_process.h"

// Runs the simulator as a child process whose standard output arrives through a pipe. StartProgram
// sets pid_ and output_, ReadOutput moves bytes from the pipe to seen_, and Stop ends and reaps
// the child before closing the pipe. Both fields are then -1, so a second Stop does nothing and
// returns -1.
extern char** environ;

namespace velkor::testing {

void SimProcess::StartProgram(const std::vector<std::string>& options) {
  std::vector<std::string> args{VELKOR_SIM_PATH};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn call.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec: other programs the test starts (adb) must not hold it.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate does not inherit close-on-exec, so the child keeps its standard output while the
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  output_ = pipeFds[0];
  if (failed != 0) {
    pid_ = -1;
    ::close(output_);
    output_ = -1;
    throw std::runtime_error("cannot start " + args[0]);
  }
}

bool SimProcess::ReadOutput(std::chrono::milliseconds limit) {
  if (output_ < 0) return false;
  pollfd entry{output_, POLLIN, 0};
  if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return false;
  char buffer[256];
  const ssize_t got = ::read(output_, buffer, sizeof buffer);
  if (got <= 0) return false;  // the program ended
  seen_.append(buffer, static_cast<size_t>(got));
  return true;
}

int SimProcess::Stop() {
  int code = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that SIGTERM itself ended did not exit normally, so it gives -1 just as a killed one
    // does.
    if (status != -1 && WIFEXITED(status)) code = WEXITSTATUS(status);
    pid_ = -1;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  return code;
}

}  // namespace velkor::testing
