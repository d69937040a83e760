// SPDX-License-Identifier: Apache-2.0
// One connection to the recorder: how it is made and unmade through the
// bridge tool, how one request goes out and one reply is read from it, and
// the keep-alive thread that sends a heartbeat while a socket exists.
// Everything it asks of the system goes through the Env it is handed.
#ifndef VELKOR_CORE_DEVICE_LINK_H_
#define VELKOR_CORE_DEVICE_LINK_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/status.h"
#include "core/bridge_commands.h"
#include "core/variant.h"
#include "platform/env.h"

namespace velkor {

constexpr auto kReplyWait = std::chrono::seconds(5);
// A send waits for room at most this long: a peer that stops reading fails
// the call, and the link's lock is never held longer.
constexpr auto kSendWait = kReplyWait;
// What a discard before a request reads at most: a peer that streams
// without end cannot keep the call from going out.
constexpr size_t kDiscardLimit = 1024 * 1024;
constexpr auto kHeartbeatPause = std::chrono::milliseconds(5000);
constexpr auto kIdlePause = std::chrono::milliseconds(1000);
constexpr auto kUnloadPause = std::chrono::milliseconds(5000);
// adb may first have to start its server, which takes a few seconds.
constexpr auto kBridgeWait = std::chrono::seconds(10);
// A device adb has only just found is "offline" for a moment, and commands
// for it fail; such a command is run again within this time.
constexpr auto kDeviceReadyWait = std::chrono::seconds(5);
constexpr auto kDeviceRetryPause = std::chrono::milliseconds(200);
constexpr char kHeartbeat[] = "{\"method\":\"heartbeat\"}\r\n";

// The host program's folder and the bridge tool's folder "adb" below it.
struct HostDirectories {
  std::string program;
  std::string tool;
};
HostDirectories LocateHostDirectories(platform::Env& env);

class DeviceLink {
 public:
  // A link forwarded from 127.0.0.1:localPort (the C interface's is
  // kLocalPort). env must outlive the link.
  DeviceLink(platform::Env& env, const VariantFeatures& features, uint16_t localPort = kLocalPort);
  ~DeviceLink();  // stops the keep-alive thread at once and closes the socket
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  platform::Env& env() const { return env_; }
  uint16_t localPort() const { return localPort_; }

  // Starts the keep-alive thread (in the builds that have one).
  void StartKeepAlive();
  // Stops the keep-alive thread after the given pause and closes the socket.
  void Stop(std::chrono::milliseconds pause);
  // The end of a process whose other threads the system has already ended
  // (Windows does that before it unloads libraries): the keep-alive thread
  // is gone, perhaps while it held the lock, so neither the lock nor the
  // thread is touched; only the socket is closed. The object must not be
  // destroyed afterwards.
  void CloseAtProcessEnd();

  // Works out the program and tool folders from the host's executable.
  void LocateDirectories();
  const std::string& programDirectory() const { return programDirectory_; }
  const std::string& toolDirectory() const { return toolDirectory_; }
  // The bridge tool's file name on this platform ("adb" or "adb.exe").
  std::string toolFileName() const;

  // The selected device's serial; empty for none.
  void SelectDevice(const std::string& serial) { selectedSerial_ = serial; }
  const std::string& selectedSerial() const { return selectedSerial_; }

  // The connect sequence of the build: the forwarding removed, the port
  // tried, and (standard build: on a refusal) the forwarding set up before
  // the port is tried again. kAdbMissing when adb could not start, the
  // socket's cause (kConnectionRefused, ...) when the port stayed shut.
  Status ConnectDevice();
  // Closes the socket and, once the tool folder is known, removes the
  // forwarding (awaited).
  void DisconnectDevice();
  // Connects to 127.0.0.1:port, a forward someone else has set up (a fleet
  // session's own port), replacing any socket there was.
  bool ConnectToPort(uint16_t port);
  // Takes a connection someone else has made (a fleet session's stream
  // through the adb server), replacing any socket there was.
  void AdoptSocket(std::unique_ptr<platform::Socket> socket);
  // True while the slot holds a socket, connected or half-made.
  bool hasSocket() const;

  // Starts the bridge tool in the tool folder and does not wait for it.
  Status StartBridgeTool(const std::string& argumentLine) const;
  // Runs the bridge tool in the tool folder, awaited for at most kBridgeWait.
  Result<platform::LaunchOutcome> RunBridgeTool(const std::string& argumentLine) const;
  // Runs, awaited, a command the device itself must carry out, again while
  // adb exits with a failure, for at most kDeviceReadyWait; the last run
  // that started, judged (core/adb_run.h). kAdbMissing only when the first
  // run could not start.
  Status RunDeviceCommand(const std::string& argumentLine) const;

  // Sends all count bytes, waiting for room at most kSendWait in all.
  // kConnectionClosed when there is no connection or the peer has gone,
  // kTimedOut when the peer stopped reading (part of the bytes may have
  // gone).
  Status Send(const char* data, size_t count);
  // Reads and drops whatever already waits on the connection (at most
  // kDiscardLimit bytes): a reply that came after its call gave up, or the
  // rest of an oversize one, is never taken for the next call's reply.
  void DiscardWaiting();
  // Reads one reply into destination (at least 1022 bytes, cleared by the
  // caller), dropping its two prefix bytes, and returns the count read
  // including them. Waits until deadline (kReplyWait from now when none is
  // given). kNoReply when nothing came, kConnectionClosed when the peer
  // closed first (or there is no connection).
  Result<size_t> ReceiveReply(char* destination);
  Result<size_t> ReceiveReply(char* destination, std::chrono::steady_clock::time_point deadline);

 private:
  platform::Program BridgeTool(const std::string& argumentLine) const;
  std::string SerialForCommands() const;
  Status MakeSocket();
  Status ConnectSocket(uint16_t port);
  Status ConnectStandard();
  Status ConnectEarly();
  void CloseSocket();
  void HeartbeatLoop();
  // Waits for room at most limit in all (0: sends only what fits now).
  Status SendLocked(const char* data, size_t count, std::chrono::milliseconds limit);
  std::chrono::milliseconds LeftUntil(std::chrono::steady_clock::time_point deadline) const;

  platform::Env& env_;
  const VariantFeatures features_;
  const uint16_t localPort_;
  std::string programDirectory_;
  std::string toolDirectory_;
  std::string selectedSerial_;

  // Guards the socket slot against the keep-alive thread: a heartbeat is
  // never sent on a socket a caller has closed. Only callers change the
  // slot, so their own reads of it need no lock.
  mutable std::mutex mutex_;
  std::unique_ptr<platform::Socket> socket_;
  bool stopping_ = false;
  // Wakes the keep-alive thread for a stop; its pauses are waits on this
  // event, measured by the Env's clock.
  const std::unique_ptr<platform::Event> wake_;
  std::thread keepAlive_;
};

}  // namespace velkor

#endif  // VELKOR_CORE_DEVICE_LINK_H_
