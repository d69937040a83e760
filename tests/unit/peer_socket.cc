// SPDX-License-Identifier: Apache-2.0
#include "peer_socket.h"

namespace velkor::platform::testing {

// Moves a connection by closing the old handle before taking the new one, and finds a free port by
// closing a system-placed listener.
PeerConnection& PeerConnection::operator=(PeerConnection&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

std::uint16_t UnusedPort() {
  PeerListener listener;
  return listener.port();
}

}  // namespace velkor::platform::testing
