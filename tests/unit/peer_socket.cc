#include "peer_socket.h"

namespace velkor::platform::testing {

std::uint16_t UnusedPort() {
  PeerListener listener;
  return listener.port();
}

}  // namespace velkor::platform::testing
