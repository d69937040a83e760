// SPDX-License-Identifier: Apache-2.0
// The Windows environment: the Env of env.h over shell execution and
// CreateProcess, anonymous pipes, Windows Sockets 2.2, the ANSI code page
// and the C runtime's clock. Its methods live in the files of this folder by
// concern (processes, console, sockets, the system); only they include this
// header.
#ifndef VELKOR_PLATFORM_WIN32_WINDOWS_ENV_H_
#define VELKOR_PLATFORM_WIN32_WINDOWS_ENV_H_

#include "platform/env.h"

namespace velkor::platform {

class WindowsEnv final : public Env {
 public:
  // process_win32.cc
  Status StartProgram(const Program& program) override;
  Result<LaunchOutcome> RunProgram(const Program& program, std::chrono::milliseconds limit) override;
  Result<LaunchOutcome> RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit) override;
  // console_win32.cc
  std::unique_ptr<Console> NewConsole() override;
  std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) override;
  std::string ConsoleLineEnd() override;
  // socket_win32.cc
  Result<std::unique_ptr<SocketStartup>> StartSocketLayer() override;
  Result<std::unique_ptr<Socket>> NewLoopbackSocket() override;
  // system_win32.cc
  char PathSeparator() override;
  Result<std::string> ExecutablePath() override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  int TimeZoneBiasMinutes() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  void WriteStandardOutput(const char* text) override;
  // file_lock_win32.cc
  Result<std::string> RuntimeFolder() override;
  Result<std::unique_ptr<FileLock>> TryLockFile(const std::string& path, const std::string& note) override;
  std::int64_t ProcessId() override;
  bool ProcessRuns(std::int64_t id) override;
  // system_win32.cc
  std::chrono::steady_clock::time_point SteadyNow() override;
  std::int64_t UtcSeconds() override;
  void SleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<Event> NewEvent() override;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_WINDOWS_ENV_H_
