// What the library needs of the operating system, in the library's own
// terms. One implementation per platform lives beside this header
// (posix/, win32/); nothing else in the library includes an OS header.
// The core reaches these through the Env of env.h, never directly.
#ifndef VELKOR_PLATFORM_PLATFORM_H_
#define VELKOR_PLATFORM_PLATFORM_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velkor::platform {

// Starts the socket layer for the lifetime of the object (Windows Sockets
// 2.2 on Windows; nothing to do on POSIX).
class SocketLayer {
 public:
  SocketLayer();
  ~SocketLayer();
  SocketLayer(const SocketLayer&) = delete;
  SocketLayer& operator=(const SocketLayer&) = delete;

  bool started() const { return started_; }
  // Shuts the layer down early (unload does this before the final pause).
  void Shutdown();

 private:
  bool started_ = false;
};

// One IPv4 stream socket; the only owner of its handle.
class StreamSocket {
 public:
  StreamSocket() = default;
  ~StreamSocket();
  StreamSocket(StreamSocket&& other) noexcept;
  StreamSocket& operator=(StreamSocket&& other) noexcept;
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  // An invalid socket when creation fails.
  static StreamSocket Create();

  bool valid() const;
  // Connects to 127.0.0.1:port. May be called again after a refusal (on
  // Windows a failed call leaves a fresh socket in the object for that).
  bool ConnectLoopback(uint16_t port);
  // One send call; returns the count sent, negative on failure. Never raises
  // a signal when the peer has gone.
  int Send(const char* data, int count);
  // >0 readable, 0 time-out, <0 failure (also for an invalid socket).
  int WaitReadable(std::chrono::milliseconds limit);
  // >0 writable (a send would not block), 0 time-out, <0 failure.
  int WaitWritable(std::chrono::milliseconds limit);
  // One receive call: count read, 0 when the peer closed, <0 on failure.
  int Receive(char* buffer, int capacity);
  void Close();

 private:
  explicit StreamSocket(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

// Starting a program hidden, without a shell.
struct LaunchRequest {
  // Folder that holds the program, also its working directory. When empty,
  // the program is looked up the platform's usual way and the working
  // directory is left as it is.
  std::string directory;
  std::string program;       // file name, e.g. "adb" or "adb.exe"
  std::string argumentLine;  // one line, split by the Windows command-line rules
  // Wait for the program to end, at most this long; nullopt: do not wait
  // (the program runs on in the background and leaves no zombie behind).
  std::optional<std::chrono::milliseconds> waitLimit;
};

struct LaunchResult {
  bool started = false;             // false: the program could not be started
  bool finished = false;            // it ended within the wait limit
  std::optional<int> exitCode;      // when it finished normally
};

LaunchResult Launch(const LaunchRequest& request);

// Launch, awaited (request.waitLimit must be given), with the program's
// standard output collected into *output while it runs, at most until the
// limit; its standard input and error are the null device.
LaunchResult LaunchCapturingOutput(const LaunchRequest& request, std::string* output);

// A hidden command console (cmd.exe on Windows, /bin/sh on POSIX) whose
// standard input, output and error are pipes of ours. Ending the object ends
// the process if it still runs and closes every handle.
class ConsoleProcess {
 public:
  ConsoleProcess();
  ~ConsoleProcess();
  ConsoleProcess(const ConsoleProcess&) = delete;
  ConsoleProcess& operator=(const ConsoleProcess&) = delete;

  // Starts the console itself when commandLine is empty, otherwise the
  // program the line names (split by the Windows rules), hidden.
  bool Start(const std::string& commandLine);
  // One write to the console's input; false when it is closed.
  bool Write(const std::string& bytes);
  // Waits at most limit for output: the count read, 0 at the end of the
  // output, kReadTimedOut when nothing came, another negative value on failure.
  static constexpr int kReadTimedOut = -2;
  int Read(char* buffer, int capacity, std::chrono::milliseconds limit);
  // Ends the process if it still runs and reaps it.
  void Terminate();

 private:
  struct Handles;  // the platform's pipes and process, each with one owner
  std::unique_ptr<Handles> handles_;
};

// The console command that runs the tool with the arguments, the tool's
// path quoted for the console so that blanks in it do no harm.
std::string ConsoleCommand(const std::string& toolPath, const std::string& arguments);

// The line end the console expects after a command.
const char* ConsoleLineEnd();

// File name of the bridge tool on this platform.
const char* BridgeToolFileName();
// The separator between a folder and a name in a path.
char PathSeparator();

// Full path of the host program's executable (not the library's), in the
// ANSI code page; empty when it cannot be found.
std::string ExecutablePath();

// Current calendar time, seconds since 1970 in UTC.
std::int64_t UtcSeconds();
// The computer's time-zone bias in minutes (UTC = local time + bias), the
// base bias only, without daylight saving.
int TimeZoneBiasMinutes();

// Text conversion between UTF-8 and the computer's ANSI code page (POSIX:
// the codeset of the environment's locale). An invalid sequence becomes the
// replacement character, a character the target lacks its default character.
// On Windows the system's conversion rules decide the details: a byte that
// is invalid in the code page becomes what the code page maps it to (often
// "?"), and a character beyond U+FFFF lacking in it becomes "??".
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// Writes a diagnostic text to standard output exactly as given.
void WriteStandardOutput(const char* text);

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_PLATFORM_H_
