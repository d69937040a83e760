// SPDX-License-Identifier: Apache-2.0
// The POSIX environment: the Env of env.h over fork/exec, pipes, BSD
// sockets, iconv and the C library's clock. Its methods live in the files
// of this folder by concern (processes, console, sockets, the system); only
// they include this header.
#ifndef VELKOR_PLATFORM_POSIX_POSIX_ENV_H_
#define VELKOR_PLATFORM_POSIX_POSIX_ENV_H_

#include "platform/env.h"

namespace velkor::platform {

class PosixEnv final : public Env {
 public:
  // process_posix.cc
  Status StartProgram(const Program& program) override;
  Result<LaunchOutcome> RunProgram(const Program& program, std::chrono::milliseconds limit) override;
  Result<LaunchOutcome> RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit) override;
  // console_posix.cc
  std::unique_ptr<Console> NewConsole() override;
  std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) override;
  std::string ConsoleLineEnd() override;
  // socket_posix.cc
  Result<std::unique_ptr<SocketStartup>> StartSocketLayer() override;
  Result<std::unique_ptr<Socket>> NewLoopbackSocket() override;
  // system_posix.cc
  char PathSeparator() override;
  Result<std::string> ExecutablePath() override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  int TimeZoneBiasMinutes() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  void WriteStandardOutput(const char* text) override;
  // file_lock_posix.cc
  Result<std::string> RuntimeFolder() override;
  Result<std::unique_ptr<FileLock>> TryLockFile(const std::string& path, const std::string& note) override;
  std::int64_t ProcessId() override;
  bool ProcessRuns(std::int64_t id) override;
  // system_posix.cc
  std::chrono::steady_clock::time_point SteadyNow() override;
  std::int64_t UtcSeconds() override;
  void SleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<Event> NewEvent() override;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_POSIX_POSIX_ENV_H_
