// The environment the library's core runs in: everything it asks of the
// operating system, behind one interface in the spirit of LevelDB's Env.
// The core is handed an Env& and calls nothing else of the system; a test
// hands it a fake (tests/support/fake_env.h) or wraps the real one
// (EnvWrapper).
//
// Thread rules:
// - An Env is safe for concurrent use: any thread may call any of its
//   methods at any time without synchronisation of its own.
// - Every object an Env makes (Socket, Console, Event, SocketStartup) is
//   owned by the caller through a unique_ptr and may outlive no Env that
//   made it. Such an object is used by one thread at a time; the owner
//   serialises (DeviceLink holds its lock around every use of its socket).
//   The one exception is Event::Set, which any thread may call while another
//   waits.
// - DefaultEnv() lives until the process ends and is never destroyed, so it
//   may be used from static destructors and at unload.
#ifndef VELKOR_PLATFORM_ENV_H_
#define VELKOR_PLATFORM_ENV_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velkor::platform {

// The outcome of starting a program. A launch that is not awaited is
// kStarted once the program runs; an awaited one is kExited with the
// program's exit code when the program ended normally within the limit, and
// kStarted when it was still running at the limit or ended without an exit
// code (by a signal).
struct LaunchOutcome {
  enum class Kind { kCouldNotStart, kStarted, kExited };
  Kind kind = Kind::kCouldNotStart;
  int exitCode = 0;  // meaningful for kExited only

  static LaunchOutcome CouldNotStart() { return {Kind::kCouldNotStart, 0}; }
  static LaunchOutcome Started() { return {Kind::kStarted, 0}; }
  static LaunchOutcome Exited(int code) { return {Kind::kExited, code}; }

  bool started() const { return kind != Kind::kCouldNotStart; }
  // It ran to its end and said it failed (a non-zero exit code).
  bool exitedWithFailure() const { return kind == Kind::kExited && exitCode != 0; }
  bool operator==(const LaunchOutcome& other) const {
    return kind == other.kind && (kind != Kind::kExited || exitCode == other.exitCode);
  }
  bool operator!=(const LaunchOutcome& other) const { return !(*this == other); }
};

// A program to start hidden, without a shell.
struct Program {
  // Folder that holds the program, also its working directory. When empty,
  // the program is looked up the platform's usual way and the working
  // directory stays as it is.
  std::string directory;
  std::string program;       // file name, e.g. "adb" or "adb.exe"
  std::string argumentLine;  // one line, split by the Windows command-line rules
};

// One IPv4 stream socket to the loopback (127.0.0.1), owned by the caller.
class Socket {
 public:
  virtual ~Socket() = default;
  // False once the socket has no handle (a platform that replaces a refused
  // socket may fail to make the new one).
  virtual bool valid() const = 0;
  // Connects to 127.0.0.1:port; may be called again after a refusal.
  virtual bool Connect(uint16_t port) = 0;
  // One send call: the count sent, 0 when nothing could go without waiting
  // for room (the caller waits with WaitWritable), negative on failure; a
  // vanished peer fails the call and raises no signal.
  virtual int Send(const char* data, int count) = 0;
  // >0 ready, 0 time-out, <0 failure (also for a socket without a handle).
  virtual int WaitReadable(std::chrono::milliseconds limit) = 0;
  virtual int WaitWritable(std::chrono::milliseconds limit) = 0;
  // One receive call: count read, 0 when the peer closed, <0 on failure.
  virtual int Receive(char* buffer, int capacity) = 0;
  virtual void Close() = 0;
};

// A hidden command console (cmd.exe on Windows, /bin/sh on POSIX) or a
// program run like one, its standard input, output and error on pipes.
// Destroying the object ends the process if it still runs.
class Console {
 public:
  static constexpr int kReadTimedOut = -2;
  virtual ~Console() = default;
  // Starts the console itself when commandLine is empty, otherwise the
  // program the line names (split by the Windows rules).
  virtual bool Start(const std::string& commandLine) = 0;
  // One write to the console's input; false when it is closed.
  virtual bool Write(const std::string& bytes) = 0;
  // Waits at most limit for output: the count read, 0 at the end of the
  // output, kReadTimedOut when nothing came, another negative value on
  // failure.
  virtual int Read(char* buffer, int capacity, std::chrono::milliseconds limit) = 0;
  // Ends the process if it still runs and reaps it.
  virtual void Terminate() = 0;
};

// An event that lets one waiter through per Set and then resets itself
// (like a Windows auto-reset event). Its waits are measured by the Env's
// clock, so a fake clock drives them.
class Event {
 public:
  virtual ~Event() = default;
  virtual void Set() = 0;
  // True when the event was set (and is reset again); false when the
  // deadline (on the Env's steady clock) passed first.
  virtual bool WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;
};

// The socket layer (Windows Sockets 2.2) held for the lifetime of the
// object, or until Shutdown.
class SocketStartup {
 public:
  virtual ~SocketStartup() = default;
  virtual bool started() const = 0;
  virtual void Shutdown() = 0;
};

class Env {
 public:
  Env() = default;
  virtual ~Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  // --- Programs ---
  // Starts the program and does not wait for it; it runs on by itself and
  // leaves nothing for us to reap. kStarted or kCouldNotStart.
  virtual LaunchOutcome StartProgram(const Program& program) = 0;
  // Starts the program and waits at most limit for it to end.
  virtual LaunchOutcome RunProgram(const Program& program, std::chrono::milliseconds limit) = 0;
  // The same, collecting what it writes to its standard output (at most
  // until the limit) into *output; its standard error is dropped.
  virtual LaunchOutcome RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit,
                                                  std::string* output) = 0;
  // A console of the platform, not yet started.
  virtual std::unique_ptr<Console> NewConsole() = 0;

  // --- Sockets ---
  virtual std::unique_ptr<SocketStartup> StartSocketLayer() = 0;
  // A fresh unconnected loopback stream socket; nullptr when none can be made.
  virtual std::unique_ptr<Socket> NewLoopbackSocket() = 0;

  // --- The host and the computer ---
  // Full path of the host program's executable (not the library's), in the
  // ANSI code page; empty when it cannot be found.
  virtual std::string ExecutablePath() = 0;
  // Text conversion between UTF-8 and the ANSI code page (see platform.h).
  virtual std::string Utf8ToAnsi(const std::string& text) = 0;
  virtual std::string AnsiToUtf8(const std::string& text) = 0;
  // The base time-zone bias in minutes (UTC = local time + bias).
  virtual int TimeZoneBiasMinutes() = 0;
  // The process environment's variable; nullopt when it is not set.
  virtual std::optional<std::string> GetVariable(const std::string& name) = 0;
  // The library's diagnostics, written exactly as given.
  virtual void WriteStandardOutput(const char* text) = 0;

  // --- Time ---
  virtual std::chrono::steady_clock::time_point SteadyNow() = 0;
  // Calendar time, seconds since 1970 in UTC.
  virtual std::int64_t UtcSeconds() = 0;
  virtual void SleepFor(std::chrono::milliseconds duration) = 0;
  virtual std::unique_ptr<Event> NewEvent() = 0;
};

// The platform's environment (PosixEnv or Win32Env), made at its first use.
Env& DefaultEnv();

// Forwards every call to a target Env; a test derives from it and overrides
// only what it wants to change (LevelDB's EnvWrapper).
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}

  LaunchOutcome StartProgram(const Program& program) override { return target_.StartProgram(program); }
  LaunchOutcome RunProgram(const Program& program, std::chrono::milliseconds limit) override {
    return target_.RunProgram(program, limit);
  }
  LaunchOutcome RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit,
                                          std::string* output) override {
    return target_.RunProgramCapturingOutput(program, limit, output);
  }
  std::unique_ptr<Console> NewConsole() override { return target_.NewConsole(); }
  std::unique_ptr<SocketStartup> StartSocketLayer() override { return target_.StartSocketLayer(); }
  std::unique_ptr<Socket> NewLoopbackSocket() override { return target_.NewLoopbackSocket(); }
  std::string ExecutablePath() override { return target_.ExecutablePath(); }
  std::string Utf8ToAnsi(const std::string& text) override { return target_.Utf8ToAnsi(text); }
  std::string AnsiToUtf8(const std::string& text) override { return target_.AnsiToUtf8(text); }
  int TimeZoneBiasMinutes() override { return target_.TimeZoneBiasMinutes(); }
  std::optional<std::string> GetVariable(const std::string& name) override { return target_.GetVariable(name); }
  void WriteStandardOutput(const char* text) override { target_.WriteStandardOutput(text); }
  std::chrono::steady_clock::time_point SteadyNow() override { return target_.SteadyNow(); }
  std::int64_t UtcSeconds() override { return target_.UtcSeconds(); }
  void SleepFor(std::chrono::milliseconds duration) override { target_.SleepFor(duration); }
  std::unique_ptr<Event> NewEvent() override { return target_.NewEvent(); }

 private:
  Env& target_;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_ENV_H_
