// Runs adb awaited with its standard output captured, on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "adb_fleet.h"
#include "core/command_line.h"
#include "core/device_link.h"

namespace velkorctl {

// The returned runner keeps its own copy of adb, so it may outlive the argument. If a pipe or the
// fork fails, it returns a run whose fields are as BridgeRun sets them, with no output.
velkor::BridgeRunner AdbRunner(const AdbProgram& adb) {
  return [adb](const std::string& argumentLine) {
    velkor::BridgeRun run;
    std::string path = adb.directory.empty() ? adb.program : adb.directory + "/" + adb.program;
    std::vector<std::string> arguments{path};
    for (std::string& a : velkor::SplitCommandLine(argumentLine)) arguments.push_back(std::move(a));
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must not change from here on. Both
    // are built before the fork, which leaves the child little more to do than system calls.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // out carries adb's standard output; report tells whether exec worked. Both close on exec, so
    // a successful exec ends report with nothing written, while a failed one sends errno through
    // it first.
    int out[2], report[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    if (::pipe2(report, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return run;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
      // A blocked signal stays blocked across exec, so adb would otherwise inherit the caller's
      // mask.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, 0);
      ::dup2(out[1], 1);
      ::dup2(devNull, 2);
      if (adb.directory.empty()) {
        ::execvp(argv[0], argv.data());
      } else {
        ::execv(argv[0], argv.data());
      }
      int err = errno;
      ssize_t ignored = ::write(report[1], &err, sizeof err);
      (void)ignored;
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(report[1]);
    int err = 0;
    // Reading 0 bytes means exec closed the pipe, so adb is running; the bytes of an errno mean it
    // never started.
    run.started = pid > 0 && ::read(report[0], &err, sizeof err) == 0;
    ::close(report[0]);
    if (pid <= 0) {
      ::close(out[0]);
      return run;
    }
    // A server adb starts may keep a copy of the pipe: read until adb has
    // ended and the pipe is quiet, not until its end.
    auto deadline = std::chrono::steady_clock::now() + velkor::kBridgeWait;
    bool ended = false;
    int status = 0;
    for (;;) {
      pollfd entry{out[0], POLLIN, 0};
      int ready = ::poll(&entry, 1, 20);
      if (ready > 0) {
        char buffer[4096];
        ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0) {
          run.output.append(buffer, static_cast<size_t>(got));
          continue;
        }
        if (got == 0 && ended) break;
      }
      // Reached once no data was read this round. After adb has ended, the loop goes on to fetch
      // what is still in the pipe.
      if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        continue;
      }
      // adb has ended and poll saw nothing for 20 ms, so the output counts as complete even if
      // another process still holds the pipe open.
      if (ended && ready == 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        // Past the deadline adb is killed and then reaped, so no zombie stays; exitCode is not set
        // from this status.
        if (!ended) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
        }
        break;
      }
    }
    ::close(out[0]);
    return run;
  };
}

}  // namespace velkorctl
