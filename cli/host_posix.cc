// SPDX-License-Identifier: Apache-2.0
// The host layer on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "exit_code.h"
#include "host.h"

namespace velkorctl {

std::string HostUserName() {
  if (struct passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  if (auto user = EnvironmentValue("USER")) return *user;
  return "uid " + std::to_string(geteuid());
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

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
  tcsetattr(fd, TCSAFLUSH, &quiet);
  std::string line;
  int c;
  while ((c = std::fgetc(terminal)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  tcsetattr(fd, TCSAFLUSH, &saved);
  std::fclose(terminal);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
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

InterruptWatch::InterruptWatch(std::function<void()> onSignal) {
  if (pipe(g_pipe) != 0) return;
  // adb and the server it may start must not hold the pipe open.
  for (int fd : g_pipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  g_watcher = std::thread([onSignal = std::move(onSignal)] {
    unsigned char byte = 0;
    if (read(g_pipe[0], &byte, 1) != 1 || byte == 0) return;  // 0: the watch ends
    onSignal();
    // The run is cut short: the forwards are gone, the started audit rows
    // stay without an end, as after a crash.
    std::fprintf(stderr, "\nvelkorctl: stopped by signal %d\n", byte);
    _exit(ExitStatusOnSignal(byte));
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
