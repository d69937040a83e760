// SPDX-License-Identifier: Apache-2.0
// The host layer on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "exit_code.h"
#include "host.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace velkorctl {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> TakeEnvironmentValue(const char* name) {
  std::optional<std::string> value = EnvironmentValue(name);
  if (!value) return value;
  // unsetenv only drops the entry from environ; its text stays where exec
  // put it, which /proc/PID/environ shows for as long as we run. Wipe it.
  const size_t length = strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      char* text = *entry + length + 1;
      memset(text, 0, strlen(text));
    }
  }
  unsetenv(name);
  return value;
}

std::string HostUserName() {
  if (struct passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  if (auto user = EnvironmentValue("USER")) return *user;
  return "uid " + std::to_string(geteuid());
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// The terminal of the prompt under way and how it was before, for the
// signal handler: set before the handler is installed, read only by it.
int g_promptTerminal = -1;
termios g_promptSaved{};

// The signals that end a process from the terminal or by request.
constexpr int kPromptSignals[] = {SIGINT, SIGQUIT, SIGTERM};

// Puts the terminal back (tcsetattr and write are async-signal-safe), then
// lets the signal do what it would have done: with the default action
// restored and the signal raised again, it ends the process as soon as the
// handler returns, with the status 128+N a shell shows.
void RestoreTerminalAndEnd(int signal) {
  tcsetattr(g_promptTerminal, TCSAFLUSH, &g_promptSaved);
  [[maybe_unused]] ssize_t written = write(g_promptTerminal, "\n", 1);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Restores the terminal on a signal while it lives, then the handlers that
// were there before.
class TerminalGuard {
 public:
  TerminalGuard(int terminal, const termios& saved) {
    g_promptTerminal = terminal;
    g_promptSaved = saved;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : kPromptSignals) sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < std::size(kPromptSignals); ++i) sigaction(kPromptSignals[i], &action, &previous_[i]);
  }
  ~TerminalGuard() {
    for (size_t i = 0; i < std::size(kPromptSignals); ++i) sigaction(kPromptSignals[i], &previous_[i], nullptr);
    g_promptTerminal = -1;
  }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

 private:
  struct sigaction previous_[std::size(kPromptSignals)] {};
};

}  // namespace

std::optional<std::string> PromptWithoutEcho(const char* prompt) {
  FILE* terminal = std::fopen("/dev/tty", "r+");
  if (terminal == nullptr) return std::nullopt;
  int fd = fileno(terminal);
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    std::fclose(terminal);
    return std::nullopt;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  std::fputs(prompt, terminal);
  std::fflush(terminal);
  std::string line;
  {
    // In place before echo goes off and until it is back on.
    TerminalGuard guard(fd, saved);
    tcsetattr(fd, TCSAFLUSH, &quiet);
    int c;
    while ((c = std::fgetc(terminal)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    tcsetattr(fd, TCSAFLUSH, &saved);
  }
  std::fclose(terminal);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

velkor::Result<std::string> ReadWholeFile(const std::string& path) {
  auto failure = [](int err) { return velkor::Status::Failure(velkor::Cause::kSystem, velkor::platform::ErrorText(err)); };
  velkor::platform::UniqueFd file;
  do {
    file = velkor::platform::UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  } while (!file.valid() && errno == EINTR);
  if (!file.valid()) return failure(errno);
  // Judged on what was opened: a directory opens, and its read's EISDIR
  // would say "Is a directory" only on some systems.
  struct stat about {};
  if (fstat(file.get(), &about) != 0) return failure(errno);
  if (S_ISDIR(about.st_mode)) return velkor::Status::Failure(velkor::Cause::kInvalidArgument, "is a directory");
  std::string content;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(errno);
    if (got == 0) return content;
    content.append(chunk, static_cast<size_t>(got));
  }
}

std::optional<unsigned> FilePermissions(const std::string& path) {
  struct stat about {};
  if (stat(path.c_str(), &about) != 0) return std::nullopt;
  return static_cast<unsigned>(about.st_mode & 07777);
}

namespace {

// The signal handler only writes the signal's number into a pipe; a thread
// of ours reads it and does the work, outside the handler.
int g_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = write(g_pipe[1], &byte, 1);
}

std::thread g_watcher;
struct sigaction g_savedInt, g_savedTerm;

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> onStop, std::function<void()> onAbort) {
  if (pipe(g_pipe) != 0) return;
  // adb and the server it may start must not hold the pipe open.
  for (int fd : g_pipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  g_watcher = std::thread([onStop = std::move(onStop), onAbort = std::move(onAbort)] {
    unsigned char first = 0;
    if (read(g_pipe[0], &first, 1) != 1 || first == 0) return;  // 0: the watch ends
    onStop(first);
    std::fprintf(stderr, "\nvelkorctl: stopping: what is under way ends and is recorded (again to stop at once)\n");
    unsigned char second = 0;
    if (read(g_pipe[0], &second, 1) != 1 || second == 0) return;
    onAbort();
    // Cut short: the forwards are gone, a started audit row may stay
    // without its end, as after a crash.
    std::fprintf(stderr, "\nvelkorctl: stopped at once by signal %d\n", second);
    _exit(ExitStatusOnSignal(first));
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_savedInt);
  sigaction(SIGTERM, &action, &g_savedTerm);
}

InterruptWatch::~InterruptWatch() {
  if (g_pipe[1] < 0) return;
  sigaction(SIGINT, &g_savedInt, nullptr);
  sigaction(SIGTERM, &g_savedTerm, nullptr);
  unsigned char end = 0;
  [[maybe_unused]] ssize_t written = write(g_pipe[1], &end, 1);
  if (g_watcher.joinable()) g_watcher.join();
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace velkorctl
