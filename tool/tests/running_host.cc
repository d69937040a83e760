// SPDX-License-Identifier: Apache-2.0
#include "running_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace dorvane::testing {

// Runs a real program by fork and execv, hands back its outcome, exit code and both output
// streams, and reads the monotonic and wall clocks. The parent closes its copies of the write ends
// so that reads can reach end of file, then polls both pipes until both have ended or the deadline
// passes, and only after that reaps the child. The call goes into runs before anything can fail,
// so a program that never starts is recorded too.
ProgramRun RunningHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                int timeoutMs) {
  ProgramRun run{RunOutcome::kNotStarted, -1, "", ""};
  std::vector<std::string> line{program};
  line.insert(line.end(), arguments.begin(), arguments.end());
  runs.push_back(line);
  int out[2];
  int err[2];
  // Close-on-exec drops the original descriptors at execv, while the copies dup2 makes on 1 and 2
  // lack the flag and stay open.
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Standard input is empty, as the hosts give it.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (child < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  pollfd waits[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.output, &run.errorOutput};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // A poll that runs out or is interrupted goes back to the deadline check, which alone decides
    // on a timeout.
    if (::poll(waits, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (waits[i].fd < 0 || waits[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(waits[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        // poll ignores negative descriptors, so an ended pipe cannot keep waking the loop while
        // the other is read.
        waits[i].fd = -1;
        --open;
      } else {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  if (timedOut) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (timedOut) {
    run.outcome = RunOutcome::kTimedOut;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && run.output.empty()) {
    // The child exits with 127 when execv fails; a 127 after text on standard output counts as the
    // program's own exit code.
    run.outcome = RunOutcome::kNotStarted;
  } else {
    run.outcome = RunOutcome::kExited;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

long long RunningHost::MonotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long RunningHost::UtcSeconds() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace dorvane::testing
