// SPDX-License-Identifier: Apache-2.0
// The other end for the stream socket's tests, in plain system calls of the
// platform (peer_socket_posix.cc, peer_socket_win32.cc): a listener on the
// loopback address and the connections it accepts.
#ifndef VELKOR_TESTS_UNIT_PEER_SOCKET_H_
#define VELKOR_TESTS_UNIT_PEER_SOCKET_H_

#include <cstdint>
#include <string>

namespace velkor::platform::testing {

// One accepted connection; closed with the object.
class PeerConnection {
 public:
  explicit PeerConnection(std::intptr_t handle = -1) : handle_(handle) {}
  ~PeerConnection() { Close(); }
  PeerConnection(PeerConnection&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  PeerConnection& operator=(PeerConnection&& other) noexcept;
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  bool valid() const { return handle_ != -1; }
  // One send call of all the bytes; false unless all went.
  bool Send(const std::string& bytes);
  // Reads until count bytes came or the stream ended.
  std::string ReadExactly(std::size_t count);
  // True when our end sees the end of the stream within two seconds.
  bool SeesEnd();
  void Close();

 private:
  std::intptr_t handle_;
};

// A listening socket on 127.0.0.1, at a port the system picks or at the one
// given (reused at once when it was just given up).
class PeerListener {
 public:
  explicit PeerListener(std::uint16_t port = 0);
  ~PeerListener() { Close(); }
  PeerListener(const PeerListener&) = delete;
  PeerListener& operator=(const PeerListener&) = delete;

  bool listening() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  PeerConnection Accept();
  void Close();

 private:
  std::intptr_t handle_ = -1;
  std::uint16_t port_ = 0;
};

// A port on which nothing listens: one that was just given up.
std::uint16_t UnusedPort();

}  // namespace velkor::platform::testing

#endif  // VELKOR_TESTS_UNIT_PEER_SOCKET_H_
