// SPDX-License-Identifier: Apache-2.0
#include "core/device_link.h"

#include <algorithm>
#include <cstring>

#include "base/adb_place.h"
#include "core/adb_run.h"
#include "core/diagnostics.h"
#include "core/reply_framing.h"

namespace velkor {

using std::chrono::milliseconds;

DeviceLink::DeviceLink(platform::Env& env, const VariantFeatures& features, uint16_t localPort)
    : env_(env), features_(features), localPort_(localPort), wake_(env.NewEvent()) {}

DeviceLink::~DeviceLink() { Stop(milliseconds(0)); }

void DeviceLink::StartKeepAlive() {
  if (!features_.keepAlive || keepAlive_.joinable()) return;
  keepAlive_ = std::thread([this] { HeartbeatLoop(); });
}

void DeviceLink::Stop(milliseconds pause) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_->Set();
  if (pause.count() > 0) env_.SleepFor(pause);
  if (keepAlive_.joinable()) keepAlive_.join();
  CloseSocket();
}

void DeviceLink::CloseAtProcessEnd() {
  if (socket_) socket_->Close();
}

void DeviceLink::HeartbeatLoop() {
  for (;;) {
    auto pause = kIdlePause;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      if (socket_ && socket_->valid()) {
        // A failed send is ignored; the next one comes after the pause. It
        // goes only where there is room now: waiting on a peer that does not
        // read would hold the lock and make the caller's next call wait too.
        (void)SendLocked(kHeartbeat, sizeof kHeartbeat - 1, milliseconds(0));
        pause = kHeartbeatPause;
      }
    }
    // A stop sets the event after it set stopping_, so a stop that comes
    // between the check above and this wait ends the wait at once.
    wake_->WaitUntil(env_.SteadyNow() + pause);
  }
}

HostDirectories LocateHostDirectories(platform::Env& env) {
  const char separator = env.PathSeparator();
  // Without the host's path the folders are relative to nothing, and the
  // tool is not found there: the connect then fails as adb missing.
  Result<std::string> path = env.ExecutablePath();
  HostDirectories directories;
  directories.program = FolderOf(path.ok() ? path.value() : std::string(), separator);
  directories.tool = AdbBesideProgram(directories.program, separator).directory;
  return directories;
}

void DeviceLink::LocateDirectories() {
  HostDirectories directories = LocateHostDirectories(env_);
  programDirectory_ = directories.program;
  toolDirectory_ = directories.tool;
}

std::string DeviceLink::toolFileName() const { return AdbFileName(env_.PathSeparator() == '\\'); }

std::string DeviceLink::SerialForCommands() const {
  return features_.deviceSelection ? selectedSerial_ : std::string();
}

platform::Program DeviceLink::BridgeTool(const std::string& argumentLine) const {
  return platform::Program{toolDirectory_, toolFileName(), argumentLine};
}

Status DeviceLink::StartBridgeTool(const std::string& argumentLine) const {
  return env_.StartProgram(BridgeTool(argumentLine));
}

Result<platform::LaunchOutcome> DeviceLink::RunBridgeTool(const std::string& argumentLine) const {
  return env_.RunProgram(BridgeTool(argumentLine), kBridgeWait);
}

Status DeviceLink::RunDeviceCommand(const std::string& argumentLine) const {
  const auto deadline = env_.SteadyNow() + kDeviceReadyWait;
  Result<platform::LaunchOutcome> run = RunBridgeTool(argumentLine);
  while (run.ok() && run->exitedWithFailure() && env_.SteadyNow() + kDeviceRetryPause < deadline) {
    env_.SleepFor(kDeviceRetryPause);
    Result<platform::LaunchOutcome> again = RunBridgeTool(argumentLine);
    // A later launch that cannot start ends the retries; the command did
    // start once, and that run is the one judged.
    if (!again.ok()) break;
    run = std::move(again);
  }
  return JudgeAdbRun(run, "adb " + argumentLine, kBridgeWait).status();
}

void DeviceLink::CloseSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_.reset();
}

bool DeviceLink::hasSocket() const { return socket_ != nullptr && socket_->valid(); }

void DeviceLink::DisconnectDevice() {
  CloseSocket();
  if (toolDirectory_.empty()) return;
  // Awaited, so a removal cannot land after the forwarding that follows it.
  (void)RunBridgeTool(RemoveForwardLine(SerialForCommands(), localPort_));
}

Status DeviceLink::MakeSocket() {
  Result<std::unique_ptr<platform::Socket>> made = env_.NewLoopbackSocket();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!made.ok()) {
    socket_.reset();
    return made.status();
  }
  socket_ = std::move(made).value();
  return Status::Ok();
}

Status DeviceLink::ConnectSocket(uint16_t port) {
  // Under the lock: a platform may replace a refused socket by a fresh one
  // inside the call (Windows does), which the keep-alive thread must not
  // see half done.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!socket_) return Status::Failure(Cause::kConnectionClosed, "no socket to connect");
  return socket_->Connect(port);
}

bool DeviceLink::ConnectToPort(uint16_t port) { return MakeSocket().ok() && ConnectSocket(port).ok(); }

void DeviceLink::AdoptSocket(std::unique_ptr<platform::Socket> socket) {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_ = std::move(socket);
}

Status DeviceLink::ConnectDevice() { return features_.enableOnRefusal ? ConnectStandard() : ConnectEarly(); }

Status DeviceLink::ConnectStandard() {
  DisconnectDevice();
  if (Status made = MakeSocket(); !made.ok()) return made;
  if (Status connected = ConnectSocket(localPort_); connected.ok()) return connected;

  // Refused: prepare the recorder and set up the forwarding, waiting for
  // each, then try once more. Only a tool that cannot start ends it here.
  std::string serial = SerialForCommands();
  (void)RunDeviceCommand(EnableServiceLine(serial));
  Status forwarded = RunDeviceCommand(ForwardLine(serial, localPort_));
  if (forwarded.cause() == Cause::kAdbMissing) {
    WriteDiagnostic(env_, kBridgeToolError);
    return forwarded;  // the unconnected socket stays until the next connect
  }
  Status connected = ConnectSocket(localPort_);
  if (connected.ok()) return connected;
  WriteDiagnostic(env_, kConnectError);
  CloseSocket();
  return connected;
}

Status DeviceLink::ConnectEarly() {
  DisconnectDevice();
  Status forwarded = RunDeviceCommand(ForwardLine(std::string(), localPort_));
  if (forwarded.cause() == Cause::kAdbMissing) {
    WriteDiagnostic(env_, kBridgeToolError);
    return forwarded;
  }
  if (Status made = MakeSocket(); !made.ok()) return made;
  Status connected = ConnectSocket(localPort_);
  if (connected.ok()) return connected;
  WriteDiagnostic(env_, kConnectError);
  CloseSocket();
  return connected;
}

// Rounded up: a wait ends at its deadline, never a moment before it, and an
// exchange's receive asks for the same limit each time.
milliseconds DeviceLink::LeftUntil(std::chrono::steady_clock::time_point deadline) const {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - env_.SteadyNow()));
}

Status DeviceLink::Send(const char* data, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return SendLocked(data, count, kSendWait);
}

Status DeviceLink::SendLocked(const char* data, size_t count, milliseconds limit) {
  if (!socket_ || !socket_->valid()) return Status::Failure(Cause::kConnectionClosed, "no connection");
  const auto deadline = env_.SteadyNow() + limit;
  size_t sent = 0;
  while (sent < count) {
    // As much as fits at once; the socket waits for room only when there
    // is none, within what is left of the one limit.
    Result<size_t> now = socket_->Send(data + sent, count - sent, LeftUntil(deadline));
    if (!now.ok()) return now.status();
    if (now.value() == 0) return Status::Failure(Cause::kSystem, "sending: the socket took nothing");
    sent += now.value();
  }
  return Status::Ok();
}

void DeviceLink::DiscardWaiting() {
  if (!socket_) return;
  char scratch[4096];
  size_t dropped = 0;
  while (dropped < kDiscardLimit) {
    // Only what already waits: one receive that does not wait, which finds
    // nothing in the usual case.
    Result<size_t> got = socket_->Receive(scratch, sizeof scratch, milliseconds(0));
    if (!got.ok()) return;  // nothing waits, or closed or failed: the call finds out itself
    dropped += got.value();
  }
}

Result<size_t> DeviceLink::ReceiveReply(char* destination) {
  return ReceiveReply(destination, env_.SteadyNow() + kReplyWait);
}

Result<size_t> DeviceLink::ReceiveReply(char* destination, std::chrono::steady_clock::time_point deadline) {
  if (!socket_) return Status::Failure(Cause::kConnectionClosed, "no connection");
  char buffer[kReplyReadLimit];
  Result<size_t> first = socket_->Receive(buffer, sizeof buffer, LeftUntil(deadline));
  if (!first.ok()) return first.status();
  size_t count = first.value();

  // A reply that arrives in pieces is gathered within the same wait.
  while (count < sizeof buffer && ReplyIsUnfinished(buffer, count)) {
    const milliseconds left = LeftUntil(deadline);
    if (left.count() == 0) break;
    Result<size_t> more = socket_->Receive(buffer + count, sizeof buffer - count, left);
    if (!more.ok()) break;
    count += more.value();
  }
  if (count > kReplyPrefixLength) {
    std::memcpy(destination, buffer + kReplyPrefixLength, count - kReplyPrefixLength);
  }
  return count;
}

}  // namespace velkor
