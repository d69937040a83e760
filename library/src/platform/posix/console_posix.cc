// The hidden console on POSIX: /bin/sh reading commands from a pipe, its
// output and errors on another.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "base/command_line.h"
#include "platform/platform.h"

namespace velkor::platform {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(int fd) {
    Close();
    fd_ = fd;
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

struct ConsoleProcess::Handles {
  Fd input;   // our end of the console's standard input
  Fd output;  // our end of its standard output and error
  pid_t pid = -1;
};

ConsoleProcess::ConsoleProcess() : handles_(std::make_unique<Handles>()) {}

ConsoleProcess::~ConsoleProcess() { Terminate(); }

bool ConsoleProcess::Start(const std::string& commandLine) {
  std::vector<std::string> arguments =
      commandLine.empty() ? std::vector<std::string>{"/bin/sh"} : velkor::SplitCommandLine(commandLine);
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int in[2], out[2], report[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  Fd inRead(in[0]), inWrite(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  Fd outRead(out[0]), outWrite(out[1]);
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  Fd reportRead(report[0]), reportWrite(report[1]);

  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The console's ends become its standard handles (dup2 clears
    // close-on-exec); all else of ours closes at exec.
    ::dup2(inRead.get(), 0);
    ::dup2(outWrite.get(), 1);
    ::dup2(outWrite.get(), 2);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);  // its own group, so a hung console goes with its children
    ::execv(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = ::write(reportWrite.get(), &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  reportWrite.Close();
  int err = 0;
  ssize_t got;
  do {
    got = ::read(reportRead.get(), &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  if (got != 0) {  // exec failed
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  handles_->pid = pid;
  handles_->input = inWrite.release();
  handles_->output = outRead.release();
  return true;
}

bool ConsoleProcess::Write(const std::string& bytes) {
  if (handles_->input.get() < 0) return false;
  // A console that has gone must fail the write, not raise SIGPIPE.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  ssize_t written;
  do {
    written = ::write(handles_->input.get(), bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EPIPE) {
    timespec none{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &none);  // drop the pending signal
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written == static_cast<ssize_t>(bytes.size());
}

int ConsoleProcess::Read(char* buffer, int capacity, std::chrono::milliseconds limit) {
  if (handles_->output.get() < 0) return -1;
  pollfd entry{handles_->output.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return kReadTimedOut;
  if (ready < 0) return -1;
  ssize_t got;
  do {
    got = ::read(handles_->output.get(), buffer, static_cast<size_t>(capacity));
  } while (got < 0 && errno == EINTR);
  return static_cast<int>(got);
}

void ConsoleProcess::Terminate() {
  handles_->input.Close();
  handles_->output.Close();
  if (handles_->pid > 0) {
    int status = 0;
    if (::waitpid(handles_->pid, &status, WNOHANG) == 0) {
      // Still running, so it did not finish in time: end it and whatever it
      // started that is still in its group.
      ::kill(-handles_->pid, SIGKILL);
      ::kill(handles_->pid, SIGKILL);
      while (::waitpid(handles_->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    handles_->pid = -1;
  }
}

const char* ConsoleLineEnd() { return "\n"; }

std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) {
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
