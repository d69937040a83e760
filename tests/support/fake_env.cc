// SPDX-License-Identifier: Apache-2.0
#include "fake_env.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velkor::testing {
namespace {

// Plays the platform for tests: scripted programs, sockets, a console and events on a clock that
// moves only when something advances it. Tests queue answers and read back records, while the code
// under test works through the objects made here. Sockets, consoles and events refer to the env
// and share its mutex and condition variable, so the env must outlive them. A send, receive or
// program run that times out advances the clock by its limit instead of really waiting, and each
// advance wakes blocked events. Methods ending in Locked need the mutex already held.
constexpr char kHeartbeatText[] = "{\"method\":\"heartbeat\"}\r\n";

// The whole send must match: a heartbeat split over two sends, or joined to other bytes, counts as
// a request.
bool IsHeartbeat(const std::string& bytes) { return bytes == kHeartbeatText; }

}  // namespace

// --- The objects the fake makes ----------------------------------------------

class FakeEnv::Socket final : public platform::Socket {
 public:
  explicit Socket(FakeEnv& env) : env_(env) {}
  ~Socket() override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    // NewLoopbackSocket adds to this count and only destruction takes from it, so a socket that
    // was closed but is still owned counts as live.
    --env_.liveSockets_;
  }
  bool valid() const override { return open_; }
  Status Connect(uint16_t port) override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    const std::string context = "connecting to 127.0.0.1:" + std::to_string(port);
    if (!open_) return Status::Failure(Cause::kConnectionClosed, context + ": the socket is closed");
    // Recorded before the outcome is chosen, so refused attempts are listed too; attempts on a
    // closed socket are not.
    env_.connectPorts_.push_back(port);
    bool accepted = env_.acceptConnects_;
    // Queued answers come first, one per attempt, and the standing setting applies once they run
    // out. With a single false queued and acceptConnects_ true, the first attempt is refused and
    // the second accepted.
    if (!env_.connectAnswers_.empty()) {
      accepted = env_.connectAnswers_.front();
      env_.connectAnswers_.pop_front();
    }
    connected_ = accepted;
    // A refused attempt does not use up a queued peer close; it waits for the next accepted one.
    if (accepted && env_.closingConnects_ > 0) {
      --env_.closingConnects_;
      closedByPeer_ = true;
    }
    if (!accepted) return Status::Failure(Cause::kConnectionRefused, context + ": Connection refused");
    return Status::Ok();
  }
  Result<size_t> Send(const char* data, size_t count, milliseconds limit) override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    if (!open_) return Status::Failure(Cause::kConnectionClosed, "sending: the socket is closed");
    if (!connected_) return Status::Failure(Cause::kConnectionClosed, "sending: Broken pipe");
    if (!env_.writable_) {
      // The limit passes on the fake clock at once, so a caller that works out its remaining time
      // from SteadyNow sees it as spent.
      env_.AdvanceLocked(std::max(limit, milliseconds(0)));
      return Status::Failure(Cause::kTimedOut,
                             "no room to send within " + std::to_string(limit.count()) + " ms: the peer does not read");
    }
    env_.sends_.push_back({env_.ElapsedLocked(), std::string(data, count)});
    if (closedByPeer_) return count;  // the bytes went into a buffer nobody reads
    // A heartbeat gets no answer. Any other send releases one queued answer, all its chunks at
    // once: with answers {A1, A2} and {B}, the first request makes A1 and A2 readable and the
    // second B. A request sent in two calls would therefore use up two answers.
    if (!IsHeartbeat(env_.sends_.back().bytes) && !env_.answers_.empty()) {
      for (auto& chunk : env_.answers_.front()) env_.replies_.push_back(std::move(chunk));
      env_.answers_.pop_front();
    }
    return count;
  }
  Result<size_t> Receive(char* buffer, size_t capacity, milliseconds limit) override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    if (!open_) return Status::Failure(Cause::kConnectionClosed, "receiving: the socket is closed");
    if (!connected_) return Status::Failure(Cause::kSystem, "receiving: Transport endpoint is not connected");
    if (closedByPeer_) return Status::Failure(Cause::kConnectionClosed, "the peer closed the connection");
    // Replies already queued are still delivered after ClosePeer; the close shows only once they
    // are used up. A connection closed through closedByPeer_ gets none of them.
    if (env_.replies_.empty()) {
      if (env_.peerClosed_) return Status::Failure(Cause::kConnectionClosed, "the peer closed the connection");
      env_.AdvanceLocked(std::max(limit, milliseconds(0)));
      return Status::Failure(Cause::kNoReply, "nothing came within " + std::to_string(limit.count()) + " ms");
    }
    std::string& chunk = env_.replies_.front();
    // One call reads from one chunk only, so tests decide where the stream is split. A chunk of 10
    // bytes read with a capacity of 4 arrives as 4, 4 and 2, and is not joined to the next chunk.
    size_t count = std::min(chunk.size(), capacity);
    std::memcpy(buffer, chunk.data(), count);
    chunk.erase(0, count);
    if (chunk.empty()) env_.replies_.pop_front();
    return count;
  }
  void Close() override { open_ = false; }

 private:
  FakeEnv& env_;
  bool open_ = true;
  bool connected_ = false;
  bool closedByPeer_ = false;  // accepted, then closed before any answer
};

// Follows the script given to SetConsole. Until a write contains "exit", reads return no output,
// only timeouts paced by the writes; after it they hand out the scripted output, then report its
// end or hang, as outputEnds says.
class FakeEnv::Console final : public platform::Console {
 public:
  explicit Console(FakeEnv& env) : env_(env) {}
  Status Start(const std::string& commandLine) override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    // A start that the script makes fail is recorded as well.
    env_.consoleStarts_.push_back(commandLine);
    if (!env_.console_.starts) return Status::Failure(Cause::kSystem, "cmd.exe: No such file or directory");
    running_ = true;
    // Reading eats this copy, so the script in the env stays whole for the next console.
    pending_ = env_.console_.output;
    ends_ = env_.console_.outputEnds;
    return Status::Ok();
  }
  Status Write(const std::string& bytes) override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    if (!running_) return Status::Failure(Cause::kConnectionClosed, "the console is not running");
    env_.consoleWrites_.push_back(bytes);
    ++writes_;
    // The word may stand anywhere in the bytes but must lie within one write. The flag stays set
    // for later reads.
    if (bytes.find("exit") != std::string::npos) told_ = true;
    env_.changed_.notify_all();
    return Status::Ok();
  }
  Result<size_t> Read(char* buffer, size_t capacity, milliseconds limit) override {
    std::unique_lock<std::mutex> lock(env_.mutex_);
    if (!running_) return Status::Failure(Cause::kConnectionClosed, "the console is not running");
    if (!told_) {
      // Like a shell that has not been given its commands yet: the read
      // waits for the next write (or the end of the console), and the clock
      // stands still meanwhile, so the writer is never raced past the
      // deadline.
      env_.changed_.wait(lock, [&] { return !running_ || writes_ != seenWrites_; });
      // Several writes made before a read are taken together: with writes_ at 2 and seenWrites_ at
      // 0, this read returns at once and the next one blocks until a third write. If the write
      // that wakes it holds "exit", this read still reports a timeout and the output starts with
      // the following one.
      seenWrites_ = writes_;
      return TimedOut(limit);
    }
    if (!pending_.empty()) {
      size_t count = std::min(pending_.size(), capacity);
      std::memcpy(buffer, pending_.data(), count);
      pending_.erase(0, count);
      return count;
    }
    if (ends_) return Status::Failure(Cause::kConnectionClosed, "the console's output has ended");
    env_.AdvanceLocked(limit);  // hangs: nothing more ever comes
    return TimedOut(limit);
  }
  void Terminate() override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    running_ = false;
    // Wakes a Read that is waiting for a write; it returns a timeout, and the next Read reports
    // that the console is not running.
    env_.changed_.notify_all();
  }

 private:
  static Status TimedOut(milliseconds limit) {
    return Status::Failure(Cause::kTimedOut, "no output within " + std::to_string(limit.count()) + " ms");
  }

  FakeEnv& env_;
  bool running_ = false;
  bool told_ = false;
  int writes_ = 0;      // writes so far
  int seenWrites_ = 0;  // writes a read has returned after
  bool ends_ = true;
  std::string pending_;
};

// An event that resets itself: one successful wait uses up the signal. Waits end through Set or
// the fake clock, not through real time, so a test must set the event or advance the clock to
// release a blocked thread.
class FakeEnv::Event final : public platform::Event {
 public:
  explicit Event(FakeEnv& env) : env_(env) {}
  void Set() override {
    std::lock_guard<std::mutex> lock(env_.mutex_);
    set_ = true;
    env_.changed_.notify_all();
  }
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock<std::mutex> lock(env_.mutex_);
    // The count and the deadline change under one hold of the lock, which is released only by
    // blocking or returning. A test that sees the new count through AwaitWaitsBegun therefore
    // finds the deadline in blockedWaits_ too, unless the wait has already ended.
    ++env_.waitsBegun_;
    auto entry = env_.blockedWaits_.insert(deadline);
    env_.changed_.notify_all();
    env_.changed_.wait(lock, [&] { return set_ || env_.now_ >= deadline; });
    // Removes just this wait's entry; another wait with the same deadline keeps its own.
    env_.blockedWaits_.erase(entry);
    // The signal wins when the deadline has passed as well. A Set made before the wait is kept and
    // ends it at once, but two Sets before one wait count as one.
    if (!set_) return false;
    set_ = false;
    return true;
  }

 private:
  FakeEnv& env_;
  bool set_ = false;
};

class FakeEnv::Startup final : public platform::SocketStartup {
 public:
  void Shutdown() override {}
};

// --- FakeEnv ----------------------------------------------------------------

FakeEnv::FakeEnv()
    // Far from the real clock's values, so a mix-up shows.
    : start_(std::chrono::steady_clock::time_point() + std::chrono::hours(1000)), now_(start_) {}

FakeEnv::~FakeEnv() = default;

void FakeEnv::QueueLaunch(FakeLaunchReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  launchReplies_.push_back(std::move(reply));
}

void FakeEnv::SetLaunchHandler(std::function<FakeLaunchReply(const FakeLaunch&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  launchHandler_ = std::move(handler);
}

std::vector<FakeLaunch> FakeEnv::Launches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return launches_;
}

std::vector<std::string> FakeEnv::LaunchLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const auto& launch : launches_) lines.push_back(launch.program.argumentLine);
  return lines;
}

void FakeEnv::ForgetLaunches() {
  std::lock_guard<std::mutex> lock(mutex_);
  launches_.clear();
}

// The common path of all three launch forms: record the call, choose a reply, then charge its
// running time to the clock. The lock is released in the middle, so other threads may move the
// clock between the record and the charge.
Result<platform::LaunchOutcome> FakeEnv::DoLaunch(FakeLaunch::Form form, const platform::Program& program,
                                                  milliseconds limit) {
  std::function<FakeLaunchReply(const FakeLaunch&)> handler;
  FakeLaunch launch;
  std::optional<FakeLaunchReply> queued;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    launch = FakeLaunch{form, program, limit, ElapsedLocked()};
    // Recorded before any reply is chosen, so launches that fail to start appear too, and the
    // handler already finds its own launch in Launches().
    launches_.push_back(launch);
    // Queued replies outrank the handler, which is asked only when the queue is empty. With
    // neither, a default FakeLaunchReply is used.
    if (!launchReplies_.empty()) {
      queued = std::move(launchReplies_.front());
      launchReplies_.pop_front();
    } else {
      handler = launchHandler_;
    }
  }
  // The handler runs without the lock: it may look at the env.
  FakeLaunchReply reply = queued ? *queued : handler ? handler(launch) : FakeLaunchReply{};
  // A program that could not start takes no time on the clock.
  if (reply.couldNotStart) return Status::Failure(Cause::kSystem, *reply.couldNotStart);
  std::lock_guard<std::mutex> lock(mutex_);
  // Nobody waits for this form, so the reply's takes is ignored and the clock stands still.
  if (form == FakeLaunch::Form::kNotAwaited) return reply.outcome;
  // A program that takes exactly the limit still finishes: with a limit of 500 ms, takes of 500
  // returns the scripted outcome, while 501 advances 500 ms and reports a timeout. The timeout
  // keeps all the scripted output and errors as what was printed so far.
  if (reply.takes > limit) {
    AdvanceLocked(limit);
    platform::LaunchOutcome cut = platform::LaunchOutcome::TimedOut();  // still running at the limit
    cut.output = reply.outcome.output;
    cut.errors = reply.outcome.errors;
    return cut;
  }
  AdvanceLocked(reply.takes);
  return reply.outcome;
}

// Only the failure to start reaches the caller; a scripted exit status is dropped.
Status FakeEnv::StartProgram(const platform::Program& program) {
  return DoLaunch(FakeLaunch::Form::kNotAwaited, program, milliseconds(0)).status();
}

Result<platform::LaunchOutcome> FakeEnv::RunProgram(const platform::Program& program, milliseconds limit) {
  return DoLaunch(FakeLaunch::Form::kAwaited, program, limit);
}

Result<platform::LaunchOutcome> FakeEnv::RunProgramCapturingOutput(const platform::Program& program,
                                                                   milliseconds limit) {
  return DoLaunch(FakeLaunch::Form::kCapturing, program, limit);
}

void FakeEnv::QueueConnect(bool accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectAnswers_.push_back(accepted);
}

void FakeEnv::QueueConnectClosedByPeer() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++closingConnects_;
}

void FakeEnv::SetAcceptConnects(bool accept) {
  std::lock_guard<std::mutex> lock(mutex_);
  acceptConnects_ = accept;
}

void FakeEnv::SetSocketCreationFails(bool fails) {
  std::lock_guard<std::mutex> lock(mutex_);
  socketCreationFails_ = fails;
}

std::vector<uint16_t> FakeEnv::ConnectPorts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectPorts_;
}

// Readable at once, without any request before it, unlike QueueAnswer. The queue belongs to the
// env, so whichever connected socket reads first takes it.
void FakeEnv::QueueReply(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(std::move(bytes));
}

void FakeEnv::QueueAnswer(std::string bytes) { QueueAnswer(std::vector<std::string>{std::move(bytes)}); }

// Each call is the answer to one request; the chunks become separate receives.
void FakeEnv::QueueAnswer(std::vector<std::string> chunks) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(std::move(chunks));
}

// Holds for the whole env and is not undone here. Sends still succeed afterwards.
void FakeEnv::ClosePeer() {
  std::lock_guard<std::mutex> lock(mutex_);
  peerClosed_ = true;
}

void FakeEnv::SetWritable(bool writable) {
  std::lock_guard<std::mutex> lock(mutex_);
  writable_ = writable;
}

std::vector<FakeSend> FakeEnv::Sends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sends_;
}

std::vector<std::string> FakeEnv::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> requests;
  for (const auto& send : sends_) {
    if (!IsHeartbeat(send.bytes)) requests.push_back(send.bytes);
  }
  return requests;
}

// Times count from the start of the fake clock, so the gaps between them show the heartbeat
// interval exactly, however slow the machine is.
std::vector<milliseconds> FakeEnv::HeartbeatTimes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<milliseconds> times;
  for (const auto& send : sends_) {
    if (IsHeartbeat(send.bytes)) times.push_back(send.at);
  }
  return times;
}

int FakeEnv::LiveSockets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return liveSockets_;
}

void FakeEnv::SetConsole(FakeConsoleScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  console_ = std::move(script);
}

std::vector<std::string> FakeEnv::ConsoleStarts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return consoleStarts_;
}

std::vector<std::string> FakeEnv::ConsoleWrites() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return consoleWrites_;
}

milliseconds FakeEnv::ElapsedLocked() const { return std::chrono::duration_cast<milliseconds>(now_ - start_); }

milliseconds FakeEnv::Elapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ElapsedLocked();
}

// Zero and negative durations are ignored, so the clock cannot run backwards. The caller holds
// mutex_; taking it here would deadlock the sockets and consoles that call this under their own
// lock.
void FakeEnv::AdvanceLocked(milliseconds duration) {
  if (duration.count() <= 0) return;
  now_ += duration;
  changed_.notify_all();
}

void FakeEnv::Advance(milliseconds duration) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceLocked(duration);
}

// Jumps to the earliest deadline only: at 100 ms with waits until 300 and 500, the clock goes to
// 300 and the second wait stays blocked. False means that no wait is blocked.
bool FakeEnv::AdvanceToNextWait() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (blockedWaits_.empty()) return false;
  auto deadline = *blockedWaits_.begin();
  // A deadline can already be past, because a released waiter removes its entry only once its
  // thread runs again. The clock then stays put and the result is still true, so a quick second
  // call may meet the same entry.
  if (deadline > now_) now_ = deadline;
  changed_.notify_all();
  return true;
}

bool FakeEnv::AwaitWaitsBegun(int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The 10 seconds are real time, since the waiting happens on another thread and the fake clock
  // may be standing still. The count covers all waits since the env was made, ended ones included,
  // so pass a running total.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waitsBegun_ >= count; });
}

int FakeEnv::WaitsBegun() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waitsBegun_;
}

std::vector<milliseconds> FakeEnv::BlockedWaits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<milliseconds> deadlines;
  // Measured from start_, so the values compare directly with Elapsed(): a deadline 250 ms after
  // the start reads 250.
  for (auto deadline : blockedWaits_) deadlines.push_back(std::chrono::duration_cast<milliseconds>(deadline - start_));
  return deadlines;
}

void FakeEnv::SetVariable(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  variables_[name] = value;
}

void FakeEnv::UnsetVariable(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  variables_.erase(name);
}

void FakeEnv::SetExecutablePath(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  executablePath_ = std::move(path);
}

// Switches the path separator, the console's quoting and line end, and the default executable path
// together.
void FakeEnv::SetWindowsConventions(bool windows) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_ = windows;
}

void FakeEnv::SetTimeZoneBias(int minutes) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeZoneBias_ = minutes;
}

void FakeEnv::SetUtcStart(std::int64_t seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  utcStart_ = seconds;
}

void FakeEnv::SetSocketLayerStarts(bool starts) {
  std::lock_guard<std::mutex> lock(mutex_);
  socketLayerStarts_ = starts;
}

void FakeEnv::SetConversions(std::function<std::string(const std::string&)> toAnsi,
                             std::function<std::string(const std::string&)> toUtf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  toAnsi_ = std::move(toAnsi);
  toUtf8_ = std::move(toUtf8);
}

std::string FakeEnv::Output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::unique_ptr<platform::Console> FakeEnv::NewConsole() { return std::make_unique<Console>(*this); }

Result<std::unique_ptr<platform::SocketStartup>> FakeEnv::StartSocketLayer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!socketLayerStarts_) return Status::Failure(Cause::kSystem, "starting Windows Sockets 2.2: not ready");
  return std::unique_ptr<platform::SocketStartup>(std::make_unique<Startup>());
}

Result<std::unique_ptr<platform::Socket>> FakeEnv::NewLoopbackSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (socketCreationFails_) return Status::Failure(Cause::kSystem, "making a socket: Too many open files");
  // Counted here under the lock already held. The Socket constructor must not take mutex_ itself,
  // or this call would deadlock.
  ++liveSockets_;
  return std::unique_ptr<platform::Socket>(std::make_unique<Socket>(*this));
}

char FakeEnv::PathSeparator() {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_ ? '\\' : '/';
}

std::string FakeEnv::ConsoleCommand(const std::string& toolPath, const std::string& arguments) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (windows_) return "\"" + toolPath + "\" " + arguments;
  std::string quoted = "'";
  // Inside single quotes a POSIX shell has no escape, so a quote in the path closes the string,
  // adds an escaped quote and opens it again: /a'b with the arguments devices becomes '/a'\''b'
  // devices.
  for (char c : toolPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "' " + arguments;
}

std::string FakeEnv::ConsoleLineEnd() {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_ ? "\r\n" : "\n";
}

Result<std::string> FakeEnv::ExecutablePath() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (executablePath_) return *executablePath_;
  // Gives /fake/Host, or \fake\Host under Windows conventions, when no path was set.
  const std::string separator(1, windows_ ? '\\' : '/');
  return separator + "fake" + separator + "Host";
}

std::string FakeEnv::Utf8ToAnsi(const std::string& text) {
  std::function<std::string(const std::string&)> convert;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied out so that the conversion runs without the lock and may itself call the env. With no
    // conversion set, the text passes through unchanged.
    convert = toAnsi_;
  }
  return convert ? convert(text) : text;
}

std::string FakeEnv::AnsiToUtf8(const std::string& text) {
  std::function<std::string(const std::string&)> convert;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    convert = toUtf8_;
  }
  return convert ? convert(text) : text;
}

int FakeEnv::TimeZoneBiasMinutes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeZoneBias_;
}

std::optional<std::string> FakeEnv::GetVariable(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = variables_.find(name);
  // A variable set to an empty value is still found and returns an empty string; only a missing
  // one gives nullopt.
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

void FakeEnv::WriteStandardOutput(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  output_ += text;
}

// Locks are the real ones, on files in the folder the test names: as cheap
// as a fake, and they show what another process would see.
Result<std::string> FakeEnv::RuntimeFolder() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty folder counts as none, so a test that needs locks must call SetRuntimeFolder first.
  if (runtimeFolder_.empty()) return Status::Failure(Cause::kSystem, "no runtime folder in this test");
  return runtimeFolder_;
}

void FakeEnv::SetRuntimeFolder(std::string folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  runtimeFolder_ = std::move(folder);
}

Result<std::unique_ptr<platform::FileLock>> FakeEnv::TryLockFile(const std::string& path, const std::string& note) {
  return platform::DefaultEnv().TryLockFile(path, note);
}

// Process numbers are the real ones, which fits the real lock files.
std::int64_t FakeEnv::ProcessId() { return platform::DefaultEnv().ProcessId(); }

bool FakeEnv::ProcessRuns(std::int64_t id) { return platform::DefaultEnv().ProcessRuns(id); }

std::chrono::steady_clock::time_point FakeEnv::SteadyNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

std::int64_t FakeEnv::UtcSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Follows the fake clock in whole seconds, dropping the rest: 1999 ms after the start adds 1.
  return utcStart_ + std::chrono::duration_cast<std::chrono::seconds>(now_ - start_).count();
}

// Returns at once; the clock moves by the duration and releases any event wait whose deadline it
// reaches.
void FakeEnv::SleepFor(milliseconds duration) { Advance(duration); }

std::unique_ptr<platform::Event> FakeEnv::NewEvent() { return std::make_unique<Event>(*this); }

}  // namespace velkor::testing
