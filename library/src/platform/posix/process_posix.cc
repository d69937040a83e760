// SPDX-License-Identifier: Apache-2.0
// Starting programs on POSIX: fork and exec, no shell. The argument line is
// split by the Windows rules so that a line means the same on both
// platforms. Every descriptor has one owner (UniqueFd), and every child one
// ChildProcess that reaps it whatever happens, so no launch leaves a
// descriptor or a zombie behind. A child gets our environment without our
// secrets (child_environment.h).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "base/command_line.h"
#include "platform/child_environment.h"
#include "platform/posix/posix_env.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How often an awaited child is looked at while its pipes stay open without
// output (a server it started may hold them for good).
constexpr milliseconds kExitCheck(5);
// What is read after the child ended, at most, from a pipe that a process
// it started keeps writing to.
constexpr size_t kDrainLimit = 2 * kLaunchOutputLimit;

// What is left until the deadline, rounded up: a wait ends at its deadline,
// never a moment before it.
milliseconds LeftUntil(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

// The names of the signals that end a program, as a person knows them.
std::string SignalName(int signal) {
  struct Named {
    int number;
    const char* name;
  };
  static const Named kNames[] = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"},
      {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},
      {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
      {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
  };
  for (const Named& named : kNames) {
    if (named.number == signal) return named.name;
  }
  return "signal " + std::to_string(signal);
}

// Everything the child needs, prepared before fork: after fork only
// async-signal-safe calls are allowed.
struct ChildPlan {
  std::string path;  // as exec is given it; also what a failure names
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  std::vector<std::string> environment;  // ours without our secrets
  std::vector<char*> envp;
  const char* directory = nullptr;  // nullptr: keep the working directory
  bool searchPath = false;
};

ChildPlan MakePlan(const Program& program) {
  ChildPlan plan;
  if (program.directory.empty()) {
    plan.path = program.program;
    plan.searchPath = true;
  } else {
    plan.path = program.directory + "/" + program.program;
    plan.directory = program.directory.c_str();
  }
  plan.arguments.push_back(program.program);
  for (auto& argument : SplitCommandLine(program.argumentLine)) plan.arguments.push_back(std::move(argument));
  for (auto& argument : plan.arguments) plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  plan.environment = EntriesWithoutOurSecrets(environ);
  for (auto& entry : plan.environment) plan.envp.push_back(entry.data());
  plan.envp.push_back(nullptr);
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
// output and error are the descriptors given, or the null device like its
// input where none is (-1).
[[noreturn]] void BecomeProgram(const ChildPlan& plan, int reportFd, int outputFd, int errorFd) {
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
    if (errorFd >= 0) ::dup2(errorFd, 2);
    // execvp reads PATH from, and hands on, the process's environment: this
    // copy of ours is that environment from here on.
    environ = const_cast<char**>(plan.envp.data());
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

// The program as a failure names it: its path, or where it was looked for.
std::string Named(const ChildPlan& plan) { return plan.searchPath ? plan.path + " (looked for on PATH)" : plan.path; }

// Reads the report pipe until exec closes it: ok when the program started,
// else why not, in the system's words.
Status ExecOutcome(const ChildPlan& plan, const UniqueFd& report) {
  int err = 0;
  ssize_t got;
  do {
    got = ::read(report.get(), &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return Status::Ok();
  if (got < 0) return PosixError("starting " + Named(plan), errno);
  return PosixError(Named(plan), err);
}

// One child of ours, reaped exactly once: when it is seen to have ended,
// or, still running at the owner's end, killed and reaped then.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() { KillAndReap(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Its wait status once it has ended; nullopt while it runs.
  std::optional<int> Poll() {
    if (pid_ < 0) return status_;
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) return Ended(status);
    // A host that ignores SIGCHLD has its children reaped for it, status
    // and all: what the program printed is then all there is to judge.
    if (done < 0 && errno == ECHILD) return Ended(0);
    return std::nullopt;
  }

  // Waits for it without a limit: for a child that ends at once.
  int Reap() {
    if (pid_ >= 0) {
      int status = 0;
      pid_t done;
      do {
        done = ::waitpid(pid_, &status, 0);
      } while (done < 0 && errno == EINTR);
      Ended(done == pid_ ? status : 0);
    }
    return status_;
  }

  void KillAndReap() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    Reap();
  }

 private:
  int Ended(int status) {
    pid_ = -1;
    status_ = status;
    return status;
  }

  pid_t pid_;
  int status_ = 0;
};

LaunchOutcome OutcomeOf(int status, std::string output, std::string errors) {
  if (WIFSIGNALED(status)) {
    LaunchOutcome outcome = LaunchOutcome::Signalled(SignalName(WTERMSIG(status)));
    outcome.output = std::move(output);
    outcome.errors = std::move(errors);
    return outcome;
  }
  return LaunchOutcome::Exited(WIFEXITED(status) ? WEXITSTATUS(status) : 0, std::move(output), std::move(errors));
}

// One of the child's output pipes and what of it is kept.
struct Stream {
  explicit Stream(UniqueFd readEnd) : fd(std::move(readEnd)) {}

  UniqueFd fd;
  std::string kept;
  size_t read = 0;

  // One read: false at the end of the stream or on failure, which close it.
  bool ReadOnce() {
    char chunk[4096];
    ssize_t got;
    do {
      got = ::read(fd.get(), chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      fd.Close();
      return false;
    }
    size_t room = kLaunchOutputLimit - std::min(kept.size(), kLaunchOutputLimit);
    kept.append(chunk, std::min(room, static_cast<size_t>(got)));
    read += static_cast<size_t>(got);
    return true;
  }

  // What waits in the pipe now, without waiting for more; at most
  // kDrainLimit from a writer that goes on writing.
  void Drain() {
    const size_t start = read;
    while (fd.valid() && read - start < kDrainLimit) {
      pollfd entry{fd.get(), POLLIN, 0};
      if (::poll(&entry, 1, 0) <= 0 || !ReadOnce()) return;
    }
  }
};

// Collects the child's output and error until it ends or the limit
// passes; past the limit the child is killed and reaped.
LaunchOutcome AwaitChild(ChildProcess& child, Stream& output, Stream& errors, Clock::time_point deadline) {
  Stream* streams[] = {&output, &errors};
  for (;;) {
    if (std::optional<int> status = child.Poll()) {
      // What it wrote just before it ended.
      for (Stream* stream : streams) stream->Drain();
      return OutcomeOf(*status, std::move(output.kept), std::move(errors.kept));
    }
    const milliseconds left = LeftUntil(deadline);
    if (left.count() == 0) {
      child.KillAndReap();
      LaunchOutcome outcome = LaunchOutcome::TimedOut();
      outcome.output = std::move(output.kept);
      outcome.errors = std::move(errors.kept);
      return outcome;
    }
    const milliseconds wait = std::min(left, kExitCheck);
    pollfd entries[2];
    Stream* polled[2];
    nfds_t count = 0;
    for (Stream* stream : streams) {
      if (!stream->fd.valid()) continue;
      entries[count] = {stream->fd.get(), POLLIN, 0};
      polled[count++] = stream;
    }
    if (count == 0) {
      std::this_thread::sleep_for(wait);
      continue;
    }
    if (::poll(entries, count, static_cast<int>(wait.count())) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (entries[i].revents != 0) polled[i]->ReadOnce();
    }
  }
}

}  // namespace

Status PosixEnv::StartProgram(const Program& program) {
  ChildPlan plan = MakePlan(program);
  Pipe report;
  if (Status made = MakePipe(&report); !made.ok()) return made;
  pid_t pid = ::fork();
  if (pid < 0) return PosixError("starting " + Named(plan), errno);
  if (pid == 0) {
    ::close(report.read.get());
    // Fork again and let the middle process end at once: the program is
    // then adopted by init, which reaps it, and we never wait for it.
    pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        int err = errno;
        ssize_t ignored = ::write(report.write.get(), &err, sizeof err);
        (void)ignored;
      }
      ::_exit(grandchild < 0 ? 127 : 0);
    }
    ::setsid();
    BecomeProgram(plan, report.write.get(), -1, -1);
  }
  report.write.Close();
  ChildProcess middle(pid);
  Status started = ExecOutcome(plan, report.read);
  middle.Reap();
  return started;
}

Result<LaunchOutcome> PosixEnv::RunProgram(const Program& program, milliseconds limit) {
  return RunProgramCapturingOutput(program, limit);
}

Result<LaunchOutcome> PosixEnv::RunProgramCapturingOutput(const Program& program, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  ChildPlan plan = MakePlan(program);
  Pipe report, output, errors;
  for (Pipe* pipe : {&report, &output, &errors}) {
    if (Status made = MakePipe(pipe); !made.ok()) return made;
  }
  pid_t pid = ::fork();
  if (pid < 0) return PosixError("starting " + Named(plan), errno);
  if (pid == 0) BecomeProgram(plan, report.write.get(), output.write.get(), errors.write.get());
  // The child's ends are the child's alone: with them closed here, the
  // report ends at exec and each output ends when every writer has gone.
  for (Pipe* pipe : {&report, &output, &errors}) pipe->write.Close();
  ChildProcess child(pid);
  if (Status started = ExecOutcome(plan, report.read); !started.ok()) {
    child.Reap();
    return started;
  }
  Stream out(std::move(output.read));
  Stream err(std::move(errors.read));
  return AwaitChild(child, out, err, deadline);
}

}  // namespace velkor::platform
