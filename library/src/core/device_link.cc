#include "core/device_link.h"

#include <cstring>

#include "core/bridge_commands.h"
#include "core/diagnostics.h"
#include "core/reply_framing.h"

namespace velkor {

DeviceLink::DeviceLink(const VariantFeatures& features) : features_(features) {}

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
  wake_.notify_all();
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
  if (keepAlive_.joinable()) keepAlive_.join();
  CloseSocket();
}

void DeviceLink::CloseAtProcessEnd() { socket_.Close(); }

void DeviceLink::HeartbeatLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    auto pause = kIdlePause;
    if (socket_.valid()) {
      // A failed send is ignored; the next one comes after the pause.
      socket_.Send(kHeartbeat, static_cast<int>(sizeof kHeartbeat - 1));
      pause = kHeartbeatPause;
    }
    wake_.wait_for(lock, pause, [this] { return stopping_; });
  }
}

HostDirectories LocateHostDirectories() {
  std::string path = platform::ExecutablePath();
  size_t cut = path.rfind(platform::PathSeparator());
  HostDirectories directories;
  directories.program = cut == std::string::npos ? path : path.substr(0, cut);
  directories.tool = directories.program + platform::PathSeparator() + "adb";
  return directories;
}

void DeviceLink::LocateDirectories() {
  HostDirectories directories = LocateHostDirectories();
  programDirectory_ = directories.program;
  toolDirectory_ = directories.tool;
}

std::string DeviceLink::SerialForCommands() const {
  return features_.deviceSelection ? selectedSerial_ : std::string();
}

int DeviceLink::RunBridgeTool(const std::string& argumentLine, bool await) const {
  platform::LaunchRequest request;
  request.directory = toolDirectory_;
  request.program = platform::BridgeToolFileName();
  request.argumentLine = argumentLine;
  if (await) request.waitLimit = kBridgeWait;
  return platform::Launch(request).started ? kLaunchStarted : kLaunchFailed;
}

int DeviceLink::RunDeviceCommand(const std::string& argumentLine) const {
  platform::LaunchRequest request;
  request.directory = toolDirectory_;
  request.program = platform::BridgeToolFileName();
  request.argumentLine = argumentLine;
  request.waitLimit = kBridgeWait;
  auto deadline = std::chrono::steady_clock::now() + kDeviceReadyWait;
  platform::LaunchResult result = platform::Launch(request);
  if (!result.started) return kLaunchFailed;
  auto failed = [](const platform::LaunchResult& r) { return r.started && r.exitCode.value_or(0) != 0; };
  while (failed(result) && std::chrono::steady_clock::now() + kDeviceRetryPause < deadline) {
    std::this_thread::sleep_for(kDeviceRetryPause);
    result = platform::Launch(request);
  }
  return kLaunchStarted;
}

void DeviceLink::CloseSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_.Close();
}

bool DeviceLink::hasSocket() const { return socket_.valid(); }

int DeviceLink::DisconnectDevice() {
  CloseSocket();
  if (toolDirectory_.empty()) return 1;
  // Awaited, so a removal cannot land after the forwarding that follows it.
  std::string serial = SerialForCommands();
  int launched = RunBridgeTool(RemoveForwardLine(serial), true);
  return serial.empty() ? 1 : launched;
}

bool DeviceLink::ConnectSocket() {
  // Under the lock: a platform may replace a refused socket by a fresh one
  // inside the call (Windows does), which the keep-alive thread must not
  // see half done.
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_.ConnectLoopback(kLocalPort);
}

bool DeviceLink::ConnectToPort(uint16_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_ = platform::StreamSocket::Create();
  return socket_.valid() && socket_.ConnectLoopback(port);
}

bool DeviceLink::ConnectDevice() {
  return features_.enableOnRefusal ? ConnectStandard() : ConnectEarly();
}

bool DeviceLink::ConnectStandard() {
  DisconnectDevice();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socket_ = platform::StreamSocket::Create();
    if (!socket_.valid()) return false;
  }
  if (ConnectSocket()) return true;

  // Refused: prepare the recorder and set up the forwarding, waiting for
  // each, then try once more.
  std::string serial = SerialForCommands();
  RunDeviceCommand(EnableServiceLine(serial));
  if (RunDeviceCommand(ForwardLine(serial)) <= 32) {
    WriteDiagnostic(kBridgeToolError);
    return false;  // the unconnected socket stays until the next connect
  }
  if (ConnectSocket()) return true;
  WriteDiagnostic(kConnectError);
  CloseSocket();
  return false;
}

bool DeviceLink::ConnectEarly() {
  DisconnectDevice();
  if (RunDeviceCommand(ForwardLine(std::string())) <= 32) {
    WriteDiagnostic(kBridgeToolError);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socket_ = platform::StreamSocket::Create();
    if (!socket_.valid()) return false;
  }
  if (ConnectSocket()) return true;
  WriteDiagnostic(kConnectError);
  CloseSocket();
  return false;
}

int DeviceLink::Send(const char* data, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_.Send(data, count);
}

int DeviceLink::ReceiveReply(char* destination) {
  auto deadline = std::chrono::steady_clock::now() + kReplyWait;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  if (socket_.WaitReadable(left()) <= 0) return 0;
  char buffer[kReplyReadLimit];
  int count = socket_.Receive(buffer, static_cast<int>(sizeof buffer));
  if (count <= 0) return count;

  // A reply that arrives in pieces is gathered within the same wait.
  while (static_cast<size_t>(count) < sizeof buffer && ReplyIsUnfinished(buffer, static_cast<size_t>(count))) {
    if (left().count() <= 0 || socket_.WaitReadable(left()) <= 0) break;
    int more = socket_.Receive(buffer + count, static_cast<int>(sizeof buffer) - count);
    if (more <= 0) break;
    count += more;
  }
  if (count > static_cast<int>(kReplyPrefixLength)) {
    std::memcpy(destination, buffer + kReplyPrefixLength, static_cast<size_t>(count) - kReplyPrefixLength);
  }
  return count;
}

}  // namespace velkor
