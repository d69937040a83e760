// SPDX-License-Identifier: Apache-2.0
// A recorder that misbehaves in ways recorder-sim does not: it listens on
// 127.0.0.1:8888 and runs a script on each connection it accepts, on a
// thread of its own, until the object ends.
#ifndef VELKOR_TESTS_FAULTS_HOSTILE_PEER_H_
#define VELKOR_TESTS_FAULTS_HOSTILE_PEER_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace velkor::testing {

// One accepted connection, as the script sees it. Every wait ends early
// when the peer is stopped.
class PeerConnection {
 public:
  PeerConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // The next request line (without its LF); empty when none came in time.
  std::string ReadRequest(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // A reply as the recorder frames it: two length bytes, then text.
  void Reply(const std::string& text);
  void SendRaw(const std::string& bytes);
  // Closes with a reset (RST) instead of an orderly end.
  void Reset();
  // Shrinks the receive buffer, so a sender fills it soon.
  void ShrinkReceiveBuffer();
  void Sleep(std::chrono::milliseconds pause);
  // Never reads again; returns when the peer stops.
  void StopReading();
  // The "seq" of a request line, -1 when it has none.
  static int SequenceOf(const std::string& request);
  bool stopping() const { return stopping_; }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  std::string pending_;
};

class HostilePeer {
 public:
  using Script = std::function<void(PeerConnection&)>;
  explicit HostilePeer(Script script, int port = 8888);
  ~HostilePeer();
  HostilePeer(const HostilePeer&) = delete;
  HostilePeer& operator=(const HostilePeer&) = delete;

  // Connections accepted so far.
  int connections() const { return connections_; }

 private:
  void AcceptLoop();

  Script script_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The reply text for a request: {"errCode":200,"method":M,"seq":N} with data.
std::string AcceptedReply(const std::string& request, const std::string& dataJson = "");

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_FAULTS_HOSTILE_PEER_H_
