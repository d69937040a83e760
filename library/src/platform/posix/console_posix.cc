// SPDX-License-Identifier: Apache-2.0
// The hidden console on POSIX: /bin/sh reading commands from a pipe, its
// output and errors on another, in a process group of its own so that a
// hung console goes together with what it started. It gets our environment
// without our secrets (child_environment.h), and so does all it starts.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "base/command_line.h"
#include "platform/child_environment.h"
#include "platform/posix/posix_env.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace velkor::platform {
namespace {

class PosixConsole final : public Console {
 public:
  ~PosixConsole() override { Terminate(); }

  Status Start(const std::string& commandLine) override {
    Terminate();
    std::vector<std::string> arguments =
        commandLine.empty() ? std::vector<std::string>{"/bin/sh"} : SplitCommandLine(commandLine);
    if (arguments.empty()) return Status::Failure(Cause::kInvalidArgument, "no program in the console's command line");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Made before fork: the child may only make async-signal-safe calls.
    std::vector<std::string> environment = EntriesWithoutOurSecrets(environ);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Pipe in, out, report;
    for (Pipe* pipe : {&in, &out, &report}) {
      if (Status made = MakePipe(pipe); !made.ok()) return made;
    }
    pid_t pid = ::fork();
    if (pid < 0) return PosixError("starting " + arguments[0], errno);
    if (pid == 0) {
      // The console's ends become its standard handles (dup2 clears
      // close-on-exec); all else of ours closes at exec.
      ::dup2(in.read.get(), 0);
      ::dup2(out.write.get(), 1);
      ::dup2(out.write.get(), 2);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::setpgid(0, 0);  // its own group, so a hung console goes with its children
      ::execve(argv[0], argv.data(), envp.data());
      int err = errno;
      ssize_t ignored = ::write(report.write.get(), &err, sizeof err);
      (void)ignored;
      ::_exit(127);
    }
    report.write.Close();
    int err = 0;
    ssize_t got;
    do {
      got = ::read(report.read.get(), &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    if (got != 0) {  // exec failed
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return PosixError(arguments[0], got > 0 ? err : errno);
    }
    pid_ = pid;
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    return Status::Ok();
  }

  Status Write(const std::string& bytes) override {
    if (!input_.valid()) return Status::Failure(Cause::kConnectionClosed, "the console is not running");
    // A console that has gone must fail the write, not raise SIGPIPE.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written;
    do {
      written = ::write(input_.get(), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    int err = errno;
    if (written < 0 && err == EPIPE) {
      timespec none{0, 0};
      ::sigtimedwait(&pipeSignal, nullptr, &none);  // drop the pending signal
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (written < 0) return PosixError("writing to the console", err);
    if (static_cast<size_t>(written) != bytes.size()) {
      return Status::Failure(Cause::kSystem, "writing to the console: only " + std::to_string(written) + " of " +
                                                 std::to_string(bytes.size()) + " bytes went");
    }
    return Status::Ok();
  }

  Result<size_t> Read(char* buffer, size_t capacity, std::chrono::milliseconds limit) override {
    if (!output_.valid()) return Status::Failure(Cause::kConnectionClosed, "the console is not running");
    pollfd entry{output_.get(), POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return PosixError("waiting for the console", errno);
    if (ready == 0) {
      return Status::Failure(Cause::kTimedOut, "no output within " + std::to_string(limit.count()) + " ms");
    }
    ssize_t got;
    do {
      got = ::read(output_.get(), buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return PosixError("reading the console", errno);
    if (got == 0) return Status::Failure(Cause::kConnectionClosed, "the console's output has ended");
    return static_cast<size_t>(got);
  }

  void Terminate() override {
    input_.Close();
    output_.Close();
    if (pid_ <= 0) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      // Still running, so it did not finish in time: end it and whatever it
      // started that is still in its group.
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

 private:
  UniqueFd input_;   // our end of the console's standard input
  UniqueFd output_;  // our end of its standard output and error
  pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<Console> PosixEnv::NewConsole() { return std::make_unique<PosixConsole>(); }

std::string PosixEnv::ConsoleLineEnd() { return "\n"; }

std::string PosixEnv::ConsoleCommand(const std::string& toolPath, const std::string& arguments) {
  // Single quotes: the shell takes everything inside literally.
  std::string quoted = "'";
  for (char c : toolPath) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "' " + arguments;
}

}  // namespace velkor::platform
