// SPDX-License-Identifier: Apache-2.0
// The host layer on Windows.
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "exit_code.h"
#include "host.h"

namespace velkorctl {

std::string HostUserName() {
  char name[256];
  DWORD size = sizeof name;
  if (GetUserNameA(name, &size) && size > 0) return std::string(name, size - 1);
  if (auto user = EnvironmentValue("USERNAME")) return *user;
  return "unknown";
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::optional<std::string> PromptWithoutEcho(const char* prompt) {
  HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) {
    CloseHandle(input);
    return std::nullopt;
  }
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::string line;
  char c;
  DWORD read = 0;
  while (ReadFile(input, &c, 1, &read, nullptr) && read == 1 && c != '\n') line.push_back(c);
  SetConsoleMode(input, mode);
  CloseHandle(input);
  std::fputs("\n", stderr);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

std::function<void()> g_onSignal;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // Windows runs this handler on a thread of its own.
  if (g_onSignal) g_onSignal();
  std::fprintf(stderr, "\nvelkorctl: stopped\n");
  // Windows has no signal number for these events; a shell shows Ctrl-C's.
  ExitProcess(ExitStatusOnSignal(SIGINT));
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> onSignal) {
  g_onSignal = std::move(onSignal);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_onSignal = nullptr;
}

}  // namespace velkorctl
