// SPDX-License-Identifier: Apache-2.0
// The environment the library's core runs in: everything it asks of the
// operating system, behind one interface in the spirit of LevelDB's Env.
// The core is handed an Env& and calls nothing else of the system; a test
// hands it a fake (tests/support/fake_env.h) or wraps the real one
// (EnvWrapper). PosixEnv (posix/) and WindowsEnv (win32/) implement it.
//
// Failures: every call that can fail returns a velkor::Status or Result<T>.
// Its message is what was being done and the OS's own text ("connecting to
// 127.0.0.1:8888: Connection refused"). Sockets and consoles name their
// causes: kConnectionRefused (nothing listens), kConnectionClosed (the peer
// closed, the console's output ended), kConnectionReset (the peer broke the
// connection off), kNoReply
// (nothing came to read within the limit), kTimedOut (no room to send, or
// no console output, within the limit); any other OS failure is kSystem.
//
// Lifetimes and threads:
// - An Env is safe for concurrent use: any thread may call any of its
//   methods at any time without synchronisation of its own.
// - Every object an Env makes (Socket, Console, Event, SocketStartup) is
//   owned by the caller through a unique_ptr and must not outlive the Env
//   that made it. Such an object is used by one thread at a time; the owner
//   serialises (DeviceLink holds its lock around every send and every change
//   of its socket). Two exceptions: Event::Set may be called by any thread
//   while another waits, and a socket may send on one thread while another
//   receives on it.
// - DefaultEnv() is made at its first call in static storage and never
//   destroyed (no destructor of it ever runs), so a static destructor, a
//   thread still running at exit and a library's unload may all use it.
#ifndef VELKOR_PLATFORM_ENV_H_
#define VELKOR_PLATFORM_ENV_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"

namespace velkor::platform {

// A program to start hidden, without a shell.
struct Program {
  // Folder that holds the program, also its working directory. When empty,
  // the program is looked up the platform's usual way and the working
  // directory stays as it is.
  std::string directory;
  std::string program;       // file name, e.g. "adb" or "adb.exe"
  std::string argumentLine;  // one line, split by the Windows command-line rules
};

// What an awaited program wrote to each of its standard output and error
// that is kept; the rest is read and dropped, so a program that writes
// without end can neither block on a full pipe nor fill our memory.
constexpr size_t kLaunchOutputLimit = 64 * 1024;

// How an awaited program that started came to its end. A program that
// could not start is a failed Result instead, in the OS's words.
struct LaunchOutcome {
  enum class Kind {
    kExited,     // it ended by itself, with exitCode
    kSignalled,  // a signal ended it (POSIX), or an exception Windows names
    kTimedOut,   // it still ran at the limit (POSIX ends it; Windows lets it run on)
  };
  Kind kind = Kind::kExited;
  int exitCode = 0;    // kExited only
  std::string signal;  // kSignalled only: "SIGSEGV", "access violation (0xC0000005)"
  // Its standard output and error (the first kLaunchOutputLimit bytes of
  // each) as far as they were read before it ended or the limit passed;
  // empty where the launch keeps none.
  std::string output;
  std::string errors;

  static LaunchOutcome Exited(int code, std::string output = {}, std::string errors = {});
  static LaunchOutcome Signalled(std::string signal);
  static LaunchOutcome TimedOut();

  // It ran to its end and said it failed (a non-zero exit code).
  bool exitedWithFailure() const { return kind == Kind::kExited && exitCode != 0; }
  // "ended with status 3", "was killed by SIGSEGV", "did not end within 10 s"
  // (with the limit it was given), to follow the program's name.
  std::string Describe(std::chrono::milliseconds limit) const;

  bool operator==(const LaunchOutcome& other) const;
  bool operator!=(const LaunchOutcome& other) const { return !(*this == other); }
};

// One IPv4 stream socket to the loopback (127.0.0.1), owned by the caller.
// A send and a receive each wait at most the limit they are given, with as
// few system calls as the platform allows: one while there is room to send
// or something to read.
class Socket {
 public:
  virtual ~Socket() = default;
  // False once the socket has no handle (a platform that replaces a refused
  // socket may fail to make the new one).
  virtual bool valid() const = 0;
  // Connects to 127.0.0.1:port; may be called again after a refusal.
  // kConnectionRefused when nothing listens there.
  virtual Status Connect(std::uint16_t port) = 0;
  // Sends as much of the count bytes as fits, waiting for room at most
  // limit (0: only what fits now): the count sent, at least 1 for a count
  // of at least 1. kTimedOut when no room came; kConnectionClosed when the
  // peer has gone (which raises no signal).
  virtual Result<size_t> Send(const char* data, size_t count, std::chrono::milliseconds limit) = 0;
  // Receives at most capacity bytes, waiting at most limit for the first
  // (0: only what already waits): the count, at least 1. kNoReply when
  // nothing came; kConnectionClosed when the peer closed.
  virtual Result<size_t> Receive(char* buffer, size_t capacity, std::chrono::milliseconds limit) = 0;
  virtual void Close() = 0;
};

// A hidden command console (cmd.exe on Windows, /bin/sh on POSIX) or a
// program run like one, its standard input, output and error on pipes.
// Destroying the object ends the process if it still runs.
class Console {
 public:
  virtual ~Console() = default;
  // Starts the console itself when commandLine is empty, otherwise the
  // program the line names (split by the Windows rules).
  virtual Status Start(const std::string& commandLine) = 0;
  // One write to the console's input. kConnectionClosed when it has gone.
  virtual Status Write(const std::string& bytes) = 0;
  // Waits at most limit for output: the count read, at least 1. kTimedOut
  // when nothing came; kConnectionClosed at the end of the output (the
  // console, and whatever it started, has gone).
  virtual Result<size_t> Read(char* buffer, size_t capacity, std::chrono::milliseconds limit) = 0;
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

// An exclusive lock on a file, held while the object lives. The OS drops it
// when the process ends however it ends, so a killed holder never leaves a
// recorder claimed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// The socket layer (Windows Sockets 2.2) held for the lifetime of the
// object, or until Shutdown.
class SocketStartup {
 public:
  virtual ~SocketStartup() = default;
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
  // leaves nothing for us to reap. Fails when it cannot start.
  virtual Status StartProgram(const Program& program) = 0;
  // Starts the program and waits at most limit for it to end. On Windows it
  // is started by shell execution (as the C interface always has started
  // adb), which keeps none of its output; on POSIX its output is kept as
  // by RunProgramCapturingOutput. Fails when it cannot start.
  virtual Result<LaunchOutcome> RunProgram(const Program& program, std::chrono::milliseconds limit) = 0;
  // The same, its standard output and error collected while it runs (at
  // most until the limit) into the outcome; its input is the null device.
  virtual Result<LaunchOutcome> RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit) = 0;
  // A console of the platform, not yet started.
  virtual std::unique_ptr<Console> NewConsole() = 0;

  // --- Sockets ---
  virtual Result<std::unique_ptr<SocketStartup>> StartSocketLayer() = 0;
  // A fresh unconnected loopback stream socket.
  virtual Result<std::unique_ptr<Socket>> NewLoopbackSocket() = 0;

  // --- The platform's conventions ---
  // Between a folder and a name: '\\' on Windows, '/' elsewhere. adb's file
  // name follows from it (base/adb_place.h).
  virtual char PathSeparator() = 0;
  // The console command that runs the tool with the arguments, the tool's
  // path quoted for the console so that blanks in it do no harm.
  virtual std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) = 0;
  // What ends a command line written to the console.
  virtual std::string ConsoleLineEnd() = 0;

  // --- The host and the computer ---
  // Full path of the host program's executable (not the library's), in the
  // ANSI code page.
  virtual Result<std::string> ExecutablePath() = 0;
  // Text conversion between UTF-8 and the computer's ANSI code page (POSIX:
  // the codeset of the environment's locale). Never fails: an invalid
  // sequence becomes the replacement character, a character the target
  // lacks its default character. On Windows the system's conversion rules
  // decide the details: a byte that is invalid in the code page becomes
  // what the code page maps it to (often "?"), and a character beyond
  // U+FFFF lacking in it becomes "??".
  virtual std::string Utf8ToAnsi(const std::string& text) = 0;
  virtual std::string AnsiToUtf8(const std::string& text) = 0;
  // The base time-zone bias in minutes (UTC = local time + bias), without
  // daylight saving; 0 (UTC) when the system cannot tell.
  virtual int TimeZoneBiasMinutes() = 0;
  // The process environment's variable; nullopt when it is not set.
  virtual std::optional<std::string> GetVariable(const std::string& name) = 0;
  // The library's diagnostics, written exactly as given.
  virtual void WriteStandardOutput(const char* text) = 0;

  // --- What processes of the user share ---
  // The user's private folder for what lives only while programs run
  // (locks, notes of forwards), made when missing: POSIX
  // $XDG_RUNTIME_DIR/velkor, else /tmp/velkor-UID (refused when another user
  // owns it); Windows the user's temporary folder's velkor. UTF-8.
  virtual Result<std::string> RuntimeFolder() = 0;
  // Takes the exclusive lock of the file at path (made when missing)
  // without waiting, then replaces the file's text with note, which others
  // may read while the lock is held. nullptr (and ok) when another process
  // holds it; a failure when the file cannot be made or locked.
  virtual Result<std::unique_ptr<FileLock>> TryLockFile(const std::string& path, const std::string& note) = 0;
  // This process's id, and whether the process with the id still runs.
  virtual std::int64_t ProcessId() = 0;
  virtual bool ProcessRuns(std::int64_t id) = 0;

  // --- Time ---
  virtual std::chrono::steady_clock::time_point SteadyNow() = 0;
  // Calendar time, seconds since 1970 in UTC.
  virtual std::int64_t UtcSeconds() = 0;
  virtual void SleepFor(std::chrono::milliseconds duration) = 0;
  virtual std::unique_ptr<Event> NewEvent() = 0;
};

// The platform's environment (PosixEnv or WindowsEnv); see the lifetime
// rules above.
Env& DefaultEnv();

// Forwards every call to a target Env; a test derives from it and overrides
// only what it wants to change (LevelDB's EnvWrapper). The target must
// outlive the wrapper.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}

  Status StartProgram(const Program& program) override { return target_.StartProgram(program); }
  Result<LaunchOutcome> RunProgram(const Program& program, std::chrono::milliseconds limit) override {
    return target_.RunProgram(program, limit);
  }
  Result<LaunchOutcome> RunProgramCapturingOutput(const Program& program, std::chrono::milliseconds limit) override {
    return target_.RunProgramCapturingOutput(program, limit);
  }
  std::unique_ptr<Console> NewConsole() override { return target_.NewConsole(); }
  Result<std::unique_ptr<SocketStartup>> StartSocketLayer() override { return target_.StartSocketLayer(); }
  Result<std::unique_ptr<Socket>> NewLoopbackSocket() override { return target_.NewLoopbackSocket(); }
  char PathSeparator() override { return target_.PathSeparator(); }
  std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments) override {
    return target_.ConsoleCommand(toolPath, arguments);
  }
  std::string ConsoleLineEnd() override { return target_.ConsoleLineEnd(); }
  Result<std::string> ExecutablePath() override { return target_.ExecutablePath(); }
  std::string Utf8ToAnsi(const std::string& text) override { return target_.Utf8ToAnsi(text); }
  std::string AnsiToUtf8(const std::string& text) override { return target_.AnsiToUtf8(text); }
  int TimeZoneBiasMinutes() override { return target_.TimeZoneBiasMinutes(); }
  std::optional<std::string> GetVariable(const std::string& name) override { return target_.GetVariable(name); }
  void WriteStandardOutput(const char* text) override { target_.WriteStandardOutput(text); }
  Result<std::string> RuntimeFolder() override { return target_.RuntimeFolder(); }
  Result<std::unique_ptr<FileLock>> TryLockFile(const std::string& path, const std::string& note) override {
    return target_.TryLockFile(path, note);
  }
  std::int64_t ProcessId() override { return target_.ProcessId(); }
  bool ProcessRuns(std::int64_t id) override { return target_.ProcessRuns(id); }
  std::chrono::steady_clock::time_point SteadyNow() override { return target_.SteadyNow(); }
  std::int64_t UtcSeconds() override { return target_.UtcSeconds(); }
  void SleepFor(std::chrono::milliseconds duration) override { target_.SleepFor(duration); }
  std::unique_ptr<Event> NewEvent() override { return target_.NewEvent(); }

 private:
  Env& target_;
};

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_ENV_H_
