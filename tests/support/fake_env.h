// SPDX-License-Identifier: Apache-2.0
// A scripted platform::Env for fast tests of the library's core: launches
// answer from a script and are recorded, loopback sockets are fakes with
// scripted connects, queued reply bytes and recorded sends, the console is
// a script, the conventions are POSIX's or Windows' as told, and the clock
// is virtual. Its failures carry the causes and words the real Envs give.
//
// The virtual clock: a sleep, a socket wait with nothing to read and a
// launch that "takes" time move it forward at once; an Event wait blocks
// (for real) until another thread moves the clock past its deadline or sets
// the event. So the keep-alive thread waits until the test (or a sleep of
// the thread under test) moves time on, and a test can step it from wait to
// wait with AwaitWaitsBegun and Advance.
#ifndef VELKOR_TESTS_FAKE_ENV_H_
#define VELKOR_TESTS_FAKE_ENV_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "platform/env.h"

namespace velkor::testing {

using std::chrono::milliseconds;

// One launch the fake saw.
struct FakeLaunch {
  enum class Form { kNotAwaited, kAwaited, kCapturing };
  Form form = Form::kNotAwaited;
  platform::Program program;
  milliseconds limit{0};  // 0 for a launch that is not awaited
  milliseconds at{0};     // the virtual time when it was made
};

// How the fake answers one launch.
struct FakeLaunchReply {
  // How a program that starts ends, with what it printed on its standard
  // output and error (the awaited forms give them back).
  platform::LaunchOutcome outcome = platform::LaunchOutcome::Exited(0);
  // Why it cannot start, in the OS's words; nullopt: it starts.
  std::optional<std::string> couldNotStart;
  milliseconds takes{0};  // virtual time an awaited launch takes (cut at the limit, which then gives kTimedOut)
};

inline FakeLaunchReply LaunchReply(platform::LaunchOutcome outcome, milliseconds takes = milliseconds(0)) {
  FakeLaunchReply reply;
  reply.outcome = std::move(outcome);
  reply.takes = takes;
  return reply;
}

// A program that cannot start, as the OS would say why.
inline FakeLaunchReply CouldNotStart(std::string why = "/fake/adb/adb: No such file or directory") {
  FakeLaunchReply reply;
  reply.couldNotStart = std::move(why);
  return reply;
}

// The fake console: what it prints once it has been told "exit", and
// whether its output then ends (false: it hangs, printing nothing more).
struct FakeConsoleScript {
  bool starts = true;
  std::string output;
  bool outputEnds = true;
};

// One send on a connected fake socket.
struct FakeSend {
  milliseconds at{0};
  std::string bytes;
};

class FakeEnv : public platform::Env {
 public:
  FakeEnv();
  ~FakeEnv() override;

  // --- Launches ---
  // Each launch takes the next queued reply; with none queued the handler
  // answers, and without a handler it exits with 0 at once.
  void QueueLaunch(FakeLaunchReply reply);
  void SetLaunchHandler(std::function<FakeLaunchReply(const FakeLaunch&)> handler);
  std::vector<FakeLaunch> Launches() const;
  std::vector<std::string> LaunchLines() const;  // their argument lines, in order
  void ForgetLaunches();

  // --- Sockets ---
  // Each connect takes the next queued answer; with none, the default
  // (refused unless SetAcceptConnects(true)).
  void QueueConnect(bool accepted);
  void SetAcceptConnects(bool accept);
  // The next accepted connect is closed by its peer before any answer, as
  // adb closes a forward's connection that the recorder's service refused:
  // its sends go nowhere and its receives find it closed.
  void QueueConnectClosedByPeer();
  void SetSocketCreationFails(bool fails);
  std::vector<uint16_t> ConnectPorts() const;  // every connect attempt's port
  // Bytes the peer sends, one receive per chunk (a receive takes at most its
  // capacity and leaves the rest of the chunk).
  void QueueReply(std::string bytes);
  // The peer's answer to one request (not a heartbeat): each queued answer
  // waits for a request of its own, so a discard before the request leaves
  // it alone. Its chunks arrive as QueueReply's do.
  void QueueAnswer(std::string bytes);
  void QueueAnswer(std::vector<std::string> chunks);
  // The peer closes after the bytes queued so far: receives give 0.
  void ClosePeer();
  // While false, a send waits out its limit and fails with kTimedOut.
  void SetWritable(bool writable);
  std::vector<FakeSend> Sends() const;  // sends on connected sockets
  // The same without heartbeats.
  std::vector<std::string> Requests() const;
  std::vector<milliseconds> HeartbeatTimes() const;
  int LiveSockets() const;  // sockets made and not yet destroyed

  // --- Console ---
  void SetConsole(FakeConsoleScript script);
  std::vector<std::string> ConsoleStarts() const;  // command lines, "" for the console itself
  std::vector<std::string> ConsoleWrites() const;

  // --- Clock ---
  milliseconds Elapsed() const;  // virtual time since the env was made
  void Advance(milliseconds duration);
  // Moves the clock to the earliest deadline an Event wait is blocked on;
  // false when none is.
  bool AdvanceToNextWait();
  // Blocks for real (at most 10 s) until count Event waits have begun since
  // the env was made; false on the time-out.
  bool AwaitWaitsBegun(int count);
  int WaitsBegun() const;
  // The deadlines, in virtual time, of the Event waits blocked now.
  std::vector<milliseconds> BlockedWaits() const;

  // --- The host and the computer ---
  void SetVariable(const std::string& name, const std::string& value);
  void UnsetVariable(const std::string& name);
  void SetExecutablePath(std::string path);
  // The conventions of Windows ('\\', "adb.exe", cmd.exe's quoting and CR LF)
  // instead of those of POSIX, which the fake has unless told otherwise.
  void SetWindowsConventions(bool windows);
  void SetTimeZoneBias(int minutes);
  // What RuntimeFolder gives (a real folder: locks on its files are real);
  // none until set.
  void SetRuntimeFolder(std::string folder);
  void SetUtcStart(std::int64_t seconds);
  void SetSocketLayerStarts(bool starts);
  void SetConversions(std::function<std::string(const std::string&)> toAnsi,
                      std::function<std::string(const std::string&)> toUtf8);
  std::string Output() const;  // every diagnostic written, in order

  // --- platform::Env ---
  Status StartProgram(const platform::Program& program) override;
  Result<platform::LaunchOutcome> RunProgram(const platform::Program& program, milliseconds limit) override;
  Result<platform::LaunchOutcome> RunProgramCapturingOutput(const platform::Program& program,
                                                            milliseconds limit) override;
  std::unique_ptr<platform::Console> NewConsole() override;
  Result<std::unique_ptr<platform::SocketStartup>> StartSocketLayer() override;
  Result<std::unique_ptr<platform::Socket>> NewLoopbackSocket() override;
  char PathSeparator() override;
  std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) override;
  std::string ConsoleLineEnd() override;
  Result<std::string> ExecutablePath() override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  int TimeZoneBiasMinutes() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  void WriteStandardOutput(const char* text) override;
  Result<std::string> RuntimeFolder() override;
  Result<std::unique_ptr<platform::FileLock>> TryLockFile(const std::string& path, const std::string& note) override;
  std::int64_t ProcessId() override;
  bool ProcessRuns(std::int64_t id) override;
  std::chrono::steady_clock::time_point SteadyNow() override;
  std::int64_t UtcSeconds() override;
  void SleepFor(milliseconds duration) override;
  std::unique_ptr<platform::Event> NewEvent() override;

 private:
  class Socket;
  class Console;
  class Event;
  class Startup;

  Result<platform::LaunchOutcome> DoLaunch(FakeLaunch::Form form, const platform::Program& program, milliseconds limit);
  void AdvanceLocked(milliseconds duration);
  milliseconds ElapsedLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // the clock moved, an event was set, a wait began, input came
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point now_;

  std::deque<FakeLaunchReply> launchReplies_;
  std::function<FakeLaunchReply(const FakeLaunch&)> launchHandler_;
  std::vector<FakeLaunch> launches_;

  std::deque<bool> connectAnswers_;
  bool acceptConnects_ = false;
  bool socketCreationFails_ = false;
  std::vector<uint16_t> connectPorts_;
  std::deque<std::string> replies_;
  std::deque<std::vector<std::string>> answers_;  // one released into replies_ per request
  bool peerClosed_ = false;
  int closingConnects_ = 0;
  bool writable_ = true;
  std::vector<FakeSend> sends_;
  int liveSockets_ = 0;

  FakeConsoleScript console_;
  std::vector<std::string> consoleStarts_;
  std::vector<std::string> consoleWrites_;

  int waitsBegun_ = 0;
  std::multiset<std::chrono::steady_clock::time_point> blockedWaits_;

  std::map<std::string, std::string> variables_;
  std::optional<std::string> executablePath_;  // nullopt: SEP fake SEP Host
  bool windows_ = false;
  std::string runtimeFolder_;
  int timeZoneBias_ = -480;
  std::int64_t utcStart_ = 1700000000;
  bool socketLayerStarts_ = true;
  std::function<std::string(const std::string&)> toAnsi_;
  std::function<std::string(const std::string&)> toUtf8_;
  std::string output_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_FAKE_ENV_H_
