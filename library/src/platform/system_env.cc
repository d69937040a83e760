/*
 * Serves the Env interface by passing requests down to the platform's own classes and functions. A
 * launch turns a Program into a LaunchRequest and the LaunchResult into a LaunchOutcome, while
 * sockets, consoles and the socket layer are wrapped in adapters that each own one platform
 * object. Events, steady time, sleeping and variables come straight from the standard library. The
 * factories hand ownership of what they make to the caller.
 */
#include "platform/system_env.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace velkor::platform {
namespace {

// Leaves waitLimit as LaunchRequest sets it; the callers that wait for the program fill it in
// afterwards.
LaunchRequest RequestFor(const Program& program) {
  LaunchRequest request;
  request.directory = program.directory;
  request.program = program.program;
  request.argumentLine = program.argumentLine;
  return request;
}

class SystemSocket final : public Socket {
 public:
  explicit SystemSocket(StreamSocket socket) : socket_(std::move(socket)) {}
  bool valid() const override { return socket_.valid(); }
  bool Connect(uint16_t port) override { return socket_.ConnectLoopback(port); }
  int Send(const char* data, int count) override { return socket_.Send(data, count); }
  int WaitReadable(std::chrono::milliseconds limit) override { return socket_.WaitReadable(limit); }
  int WaitWritable(std::chrono::milliseconds limit) override { return socket_.WaitWritable(limit); }
  int Receive(char* buffer, int capacity) override { return socket_.Receive(buffer, capacity); }
  void Close() override { socket_.Close(); }

 private:
  StreamSocket socket_;
};

class SystemConsole final : public Console {
 public:
  bool Start(const std::string& commandLine) override { return process_.Start(commandLine); }
  bool Write(const std::string& bytes) override { return process_.Write(bytes); }
  int Read(char* buffer, int capacity, std::chrono::milliseconds limit) override {
    int count = process_.Read(buffer, capacity, limit);
    // The platform class and the Console interface each have their own time-out constant, so one
    // is translated into the other; other counts pass through unchanged.
    return count == ConsoleProcess::kReadTimedOut ? kReadTimedOut : count;
  }
  void Terminate() override { process_.Terminate(); }

 private:
  ConsoleProcess process_;
};

class SystemSocketStartup final : public SocketStartup {
 public:
  bool started() const override { return layer_.started(); }
  void Shutdown() override { layer_.Shutdown(); }

 private:
  SocketLayer layer_;
};

// The flag stays set until a wait takes it, so a Set that comes before the wait is not lost.
class SystemEvent final : public Event {
 public:
  void Set() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    changed_.notify_one();
  }
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is tested before sleeping and after each wake-up: a spurious wake-up does not end
    // the wait, and a deadline already past still gives true if the flag is set.
    if (!changed_.wait_until(lock, deadline, [this] { return set_; })) return false;
    set_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// The typed outcome of a platform launch.
LaunchOutcome OutcomeOf(const LaunchResult& result) {
  if (!result.started) return LaunchOutcome::CouldNotStart();
  // Exited needs both a finished program and an exit code; a started program that lacks either is
  // reported as Started, with no code.
  if (result.finished && result.exitCode) return LaunchOutcome::Exited(*result.exitCode);
  return LaunchOutcome::Started();
}

}  // namespace

LaunchOutcome SystemEnv::StartProgram(const Program& program) { return OutcomeOf(Launch(RequestFor(program))); }

LaunchOutcome SystemEnv::RunProgram(const Program& program, std::chrono::milliseconds limit) {
  LaunchRequest request = RequestFor(program);
  request.waitLimit = limit;
  return OutcomeOf(Launch(request));
}

LaunchOutcome SystemEnv::RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit,
                                                   std::string* output) {
  LaunchRequest request = RequestFor(program);
  request.waitLimit = limit;
  std::string captured;
  LaunchOutcome outcome = OutcomeOf(LaunchCapturingOutput(request, &captured));
  // The local string lets a caller pass null for output. Otherwise *output is replaced whatever
  // the outcome, so earlier text does not survive a failed launch.
  if (output != nullptr) *output = std::move(captured);
  return outcome;
}

std::unique_ptr<Console> SystemEnv::NewConsole() { return std::make_unique<SystemConsole>(); }

std::unique_ptr<SocketStartup> SystemEnv::StartSocketLayer() { return std::make_unique<SystemSocketStartup>(); }

std::unique_ptr<Socket> SystemEnv::NewLoopbackSocket() {
  StreamSocket socket = StreamSocket::Create();
  // A socket that could not be made becomes a null pointer, which callers must test before use.
  if (!socket.valid()) return nullptr;
  return std::make_unique<SystemSocket>(std::move(socket));
}

// The platform:: prefix is needed: without it the name would find this member first, and the call
// would recurse without end.
std::string SystemEnv::ExecutablePath() { return platform::ExecutablePath(); }

std::string SystemEnv::Utf8ToAnsi(const std::string& text) { return platform::Utf8ToAnsi(text); }

std::string SystemEnv::AnsiToUtf8(const std::string& text) { return platform::AnsiToUtf8(text); }

int SystemEnv::TimeZoneBiasMinutes() { return platform::TimeZoneBiasMinutes(); }

std::optional<std::string> SystemEnv::GetVariable(const std::string& name) {
  // The C runtime's copy of the environment, which a host's setenv/_putenv
  // changes.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer. A
  // variable set to nothing gives an empty string, not nullopt.
  return std::string(value);
}

void SystemEnv::WriteStandardOutput(const char* text) { platform::WriteStandardOutput(text); }

std::chrono::steady_clock::time_point SystemEnv::SteadyNow() { return std::chrono::steady_clock::now(); }

std::int64_t SystemEnv::UtcSeconds() { return platform::UtcSeconds(); }

void SystemEnv::SleepFor(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

std::unique_ptr<Event> SystemEnv::NewEvent() { return std::make_unique<SystemEvent>(); }

}  // namespace velkor::platform
