// The Env of the real system, written once over the per-platform classes and
// functions of platform.h; PosixEnv (posix/env_posix.cc) and Win32Env
// (win32/env_win32.cc) are this with the platform's own implementation
// linked in beneath it.
#ifndef VELKOR_PLATFORM_SYSTEM_ENV_H_
#define VELKOR_PLATFORM_SYSTEM_ENV_H_

#include "platform/env.h"
#include "platform/platform.h"

namespace velkor::platform {

class SystemEnv : public Env {
 public:
  LaunchOutcome StartProgram(const Program& program) override;
  LaunchOutcome RunProgram(const Program& program, std::chrono::milliseconds limit) override;
  LaunchOutcome RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit,
                                          std::string* output) override;
  std::unique_ptr<Console> NewConsole() override;
  std::unique_ptr<SocketStartup> StartSocketLayer() override;
  std::unique_ptr<Socket> NewLoopbackSocket() override;
  std::string ExecutablePath() override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  int TimeZoneBiasMinutes() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  void WriteStandardOutput(const char* text) override;
  std::chrono::steady_clock::time_point SteadyNow() override;
  std::int64_t UtcSeconds() override;
  void SleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<Event> NewEvent() override;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_SYSTEM_ENV_H_
