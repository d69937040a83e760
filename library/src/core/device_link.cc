#include "core/device_link.h"

#include <algorithm>
#include <cstring>

#include "core/diagnostics.h"
#include "core/reply_framing.h"
#include "platform/platform.h"

namespace velkor {

DeviceLink::DeviceLink(platform::Env& env, const VariantFeatures& features, uint16_t localPort)
    : env_(env), features_(features), localPort_(localPort), wake_(env.NewEvent()) {}

DeviceLink::~DeviceLink() { Stop(std::chrono::milliseconds(0)); }

void DeviceLink::StartKeepAlive() {
  if (!features_.keepAlive || keepAlive_.joinable()) return;
  keepAlive_ = std::thread([this] { HeartbeatLoop(); });
}

void DeviceLink::Stop(std::chrono::milliseconds pause) {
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
        SendLocked(kHeartbeat, static_cast<int>(sizeof kHeartbeat - 1), std::chrono::milliseconds(0));
        pause = kHeartbeatPause;
      }
    }
    // A stop sets the event after it set stopping_, so a stop that comes
    // between the check above and this wait ends the wait at once.
    wake_->WaitUntil(env_.SteadyNow() + pause);
  }
}

HostDirectories LocateHostDirectories(platform::Env& env) {
  std::string path = env.ExecutablePath();
  size_t cut = path.rfind(platform::PathSeparator());
  HostDirectories directories;
  directories.program = cut == std::string::npos ? path : path.substr(0, cut);
  directories.tool = directories.program + platform::PathSeparator() + "adb";
  return directories;
}

void DeviceLink::LocateDirectories() {
  HostDirectories directories = LocateHostDirectories(env_);
  programDirectory_ = directories.program;
  toolDirectory_ = directories.tool;
}

std::string DeviceLink::SerialForCommands() const {
  return features_.deviceSelection ? selectedSerial_ : std::string();
}

platform::Program DeviceLink::BridgeTool(const std::string& argumentLine) const {
  return platform::Program{toolDirectory_, platform::BridgeToolFileName(), argumentLine};
}

platform::LaunchOutcome DeviceLink::StartBridgeTool(const std::string& argumentLine) const {
  return env_.StartProgram(BridgeTool(argumentLine));
}

platform::LaunchOutcome DeviceLink::RunBridgeTool(const std::string& argumentLine) const {
  return env_.RunProgram(BridgeTool(argumentLine), kBridgeWait);
}

platform::LaunchOutcome DeviceLink::RunDeviceCommand(const std::string& argumentLine) const {
  auto deadline = env_.SteadyNow() + kDeviceReadyWait;
  platform::LaunchOutcome outcome = RunBridgeTool(argumentLine);
  if (!outcome.started()) return outcome;
  while (outcome.exitedWithFailure() && env_.SteadyNow() + kDeviceRetryPause < deadline) {
    env_.SleepFor(kDeviceRetryPause);
    platform::LaunchOutcome again = RunBridgeTool(argumentLine);
    // A later launch that cannot start ends the retries; the command did
    // start once.
    if (!again.started()) break;
    outcome = again;
  }
  return outcome;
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
  RunBridgeTool(RemoveForwardLine(SerialForCommands(), localPort_));
}

bool DeviceLink::MakeSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_ = env_.NewLoopbackSocket();
  return socket_ != nullptr;
}

bool DeviceLink::ConnectSocket() {
  // Under the lock: a platform may replace a refused socket by a fresh one
  // inside the call (Windows does), which the keep-alive thread must not
  // see half done.
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_ != nullptr && socket_->Connect(localPort_);
}

bool DeviceLink::ConnectToPort(uint16_t port) {
  if (!MakeSocket()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_->Connect(port);
}

bool DeviceLink::ConnectDevice() {
  return features_.enableOnRefusal ? ConnectStandard() : ConnectEarly();
}

bool DeviceLink::ConnectStandard() {
  DisconnectDevice();
  if (!MakeSocket()) return false;
  if (ConnectSocket()) return true;

  // Refused: prepare the recorder and set up the forwarding, waiting for
  // each, then try once more.
  std::string serial = SerialForCommands();
  RunDeviceCommand(EnableServiceLine(serial));
  if (!RunDeviceCommand(ForwardLine(serial, localPort_)).started()) {
    WriteDiagnostic(env_, kBridgeToolError);
    return false;  // the unconnected socket stays until the next connect
  }
  if (ConnectSocket()) return true;
  WriteDiagnostic(env_, kConnectError);
  CloseSocket();
  return false;
}

bool DeviceLink::ConnectEarly() {
  DisconnectDevice();
  if (!RunDeviceCommand(ForwardLine(std::string(), localPort_)).started()) {
    WriteDiagnostic(env_, kBridgeToolError);
    return false;
  }
  if (!MakeSocket()) return false;
  if (ConnectSocket()) return true;
  WriteDiagnostic(env_, kConnectError);
  CloseSocket();
  return false;
}

int DeviceLink::Send(const char* data, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return SendLocked(data, count, kSendWait);
}

int DeviceLink::SendLocked(const char* data, int count, std::chrono::milliseconds limit) {
  if (!socket_ || !socket_->valid()) return -1;
  auto deadline = env_.SteadyNow() + limit;
  int sent = 0;
  while (sent < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - env_.SteadyNow());
    if (left.count() < 0 || socket_->WaitWritable(left) <= 0) return -1;
    int now = socket_->Send(data + sent, std::min(count - sent, kSendChunk));
    if (now < 0) return -1;
    sent += now;
  }
  return sent;
}

void DeviceLink::DiscardWaiting() {
  if (!socket_) return;
  char scratch[4096];
  size_t dropped = 0;
  while (dropped < kDiscardLimit && socket_->WaitReadable(std::chrono::milliseconds(0)) > 0) {
    int count = socket_->Receive(scratch, static_cast<int>(sizeof scratch));
    if (count <= 0) return;  // closed or failed: the call finds out itself
    dropped += static_cast<size_t>(count);
  }
}

int DeviceLink::ReceiveReply(char* destination) {
  return ReceiveReply(destination, env_.SteadyNow() + kReplyWait);
}

int DeviceLink::ReceiveReply(char* destination, std::chrono::steady_clock::time_point deadline) {
  if (!socket_) return 0;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - env_.SteadyNow());
  };
  if (socket_->WaitReadable(left()) <= 0) return 0;
  char buffer[kReplyReadLimit];
  int count = socket_->Receive(buffer, static_cast<int>(sizeof buffer));
  if (count <= 0) return count;

  // A reply that arrives in pieces is gathered within the same wait.
  while (static_cast<size_t>(count) < sizeof buffer && ReplyIsUnfinished(buffer, static_cast<size_t>(count))) {
    if (left().count() <= 0 || socket_->WaitReadable(left()) <= 0) break;
    int more = socket_->Receive(buffer + count, static_cast<int>(sizeof buffer) - count);
    if (more <= 0) break;
    count += more;
  }
  if (count > static_cast<int>(kReplyPrefixLength)) {
    std::memcpy(destination, buffer + kReplyPrefixLength, static_cast<size_t>(count) - kReplyPrefixLength);
  }
  return count;
}

}  // namespace velkor
