// Starting programs on POSIX: fork and exec, no shell. The argument line is
// split by the Windows rules so that a line means the same on both platforms.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/command_line.h"
#include "platform/platform.h"

namespace velkor::platform {
namespace {

// Everything the child needs, prepared before fork: after fork only
// async-signal-safe calls are allowed.
struct ChildPlan {
  std::string path;
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  const char* directory = nullptr;  // nullptr: keep the working directory
  bool searchPath = false;
};

ChildPlan MakePlan(const LaunchRequest& request) {
  ChildPlan plan;
  if (request.directory.empty()) {
    plan.path = request.program;
    plan.searchPath = true;
  } else {
    plan.path = request.directory + PathSeparator() + request.program;
    plan.directory = request.directory.c_str();
  }
  plan.arguments.push_back(request.program);
  for (auto& argument : velkor::SplitCommandLine(request.argumentLine)) {
    plan.arguments.push_back(std::move(argument));
  }
  for (auto& argument : plan.arguments) plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  return plan;
}

// Marks every descriptor above 2 close-on-exec, so the tool (and a server it
// may leave behind) holds none of the host's sockets or pipes.
void CloseInheritedDescriptors() {
#if defined(SYS_close_range)
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
  long limit = ::sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Runs in the child: never returns. A failure to start is reported as errno
// on the report pipe, which exec closes on success. The program's standard
// output is outputFd when that is not negative, else the null device like
// its input and error.
[[noreturn]] void BecomeProgram(const ChildPlan& plan, int reportFd, int outputFd = -1) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  CloseInheritedDescriptors();
  int err = 0;
  if (plan.directory != nullptr && ::chdir(plan.directory) != 0) err = errno;
  if (err == 0) {
    int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      if (devNull > 2) ::close(devNull);
    }
    if (outputFd >= 0) ::dup2(outputFd, 1);
    if (plan.searchPath) {
      ::execvp(plan.path.c_str(), plan.argv.data());
    } else {
      ::execv(plan.path.c_str(), plan.argv.data());
    }
    err = errno;
  }
  ssize_t ignored = ::write(reportFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Reads the report pipe: true when exec succeeded (the pipe closed empty).
bool ExecSucceeded(int reportFd) {
  int err = 0;
  ssize_t got;
  do {
    got = ::read(reportFd, &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  return got == 0;
}

void Reap(pid_t pid, int* status) {
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// Waits for the child up to the limit; past it the child is killed and
// reaped, so no zombie remains either way.
void AwaitChild(pid_t pid, std::chrono::milliseconds limit, LaunchResult& result) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.finished = true;
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      return;
    }
    if (done < 0 && errno != EINTR) {  // e.g. the host ignores SIGCHLD
      result.finished = true;
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      Reap(pid, &status);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

LaunchResult Launch(const LaunchRequest& request) {
  LaunchResult result;
  ChildPlan plan = MakePlan(request);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return result;

  bool detached = !request.waitLimit.has_value();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (detached) {
      // Fork again and let the middle process end at once: the program is
      // then adopted by init, which reaps it, and we never wait for it.
      pid_t grandchild = ::fork();
      if (grandchild != 0) {
        if (grandchild < 0) {
          int err = errno;
          ssize_t ignored = ::write(report[1], &err, sizeof err);
          (void)ignored;
        }
        ::_exit(grandchild < 0 ? 127 : 0);
      }
      ::setsid();
    }
    BecomeProgram(plan, report[1]);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return result;
  }
  result.started = ExecSucceeded(report[0]);
  ::close(report[0]);
  if (detached) {
    int status = 0;
    Reap(pid, &status);
  } else if (result.started) {
    AwaitChild(pid, *request.waitLimit, result);
  } else {
    int status = 0;
    Reap(pid, &status);
  }
  return result;
}

LaunchResult LaunchCapturingOutput(const LaunchRequest& request, std::string* output) {
  LaunchResult result;
  if (output != nullptr) output->clear();
  const std::chrono::milliseconds limit = request.waitLimit.value_or(std::chrono::milliseconds(0));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ChildPlan plan = MakePlan(request);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return result;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::close(out[0]);
    BecomeProgram(plan, report[1], out[1]);
  }
  ::close(report[1]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(report[0]);
    ::close(out[0]);
    return result;
  }
  result.started = ExecSucceeded(report[0]);
  ::close(report[0]);
  if (!result.started) {
    ::close(out[0]);
    int status = 0;
    Reap(pid, &status);
    return result;
  }
  // Collect until the output ends, the limit passes, or the program has
  // ended and nothing more is waiting (a server it started may keep the
  // pipe open).
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{out[0], POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      int status = 0;
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        result.finished = true;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        // What it wrote just before it ended.
        for (;;) {
          pollfd last{out[0], POLLIN, 0};
          char chunk[4096];
          if (::poll(&last, 1, 0) <= 0) break;
          ssize_t got = ::read(out[0], chunk, sizeof chunk);
          if (got <= 0) break;
          if (output != nullptr) output->append(chunk, static_cast<size_t>(got));
        }
        break;
      }
      continue;
    }
    char chunk[4096];
    ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output != nullptr) output->append(chunk, static_cast<size_t>(got));
  }
  ::close(out[0]);
  if (!result.finished) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    AwaitChild(pid, std::max(left, std::chrono::milliseconds(0)), result);
  }
  return result;
}

const char* BridgeToolFileName() { return "adb"; }

char PathSeparator() { return '/'; }

}  // namespace velkor::platform
