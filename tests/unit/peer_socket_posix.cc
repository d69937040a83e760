// SPDX-License-Identifier: Apache-2.0
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "peer_socket.h"

namespace velkor::platform::testing {

// Runs the test's end of a TCP stream on blocking POSIX sockets. The PeerListener constructor
// binds, listens and learns its port; Accept then hands a new descriptor to a PeerConnection,
// which owns it until Close. Both classes mark an absent descriptor with -1, so Close may run
// again from the destructor.
bool PeerConnection::Send(const std::string& bytes) {
  // Without MSG_NOSIGNAL, sending to a closed stream would raise SIGPIPE and end the whole test
  // program.
  return ::send(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

std::string PeerConnection::ReadExactly(std::size_t count) {
  std::string text;
  char buffer[4096];
  while (text.size() < count) {
    // The request is capped at what is still missing, so bytes beyond count stay in the socket for
    // the next read.
    const ssize_t got = ::recv(static_cast<int>(handle_), buffer, std::min(sizeof buffer, count - text.size()), 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

bool PeerConnection::SeesEnd() {
  pollfd entry{static_cast<int>(handle_), POLLIN, 0};
  // A hang-up wakes poll as well as data does; recv then tells them apart, 0 meaning the end.
  if (::poll(&entry, 1, 2000) != 1) return false;
  char byte;
  return ::recv(static_cast<int>(handle_), &byte, 1, 0) == 0;
}

void PeerConnection::Close() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

PeerListener::PeerListener(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  handle_ = fd;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // getsockname replaces a requested port 0 with the one the system chose. On failure port_ stays
  // 0, which listening() reports.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
}

PeerConnection PeerListener::Accept() {
  return PeerConnection(::accept4(static_cast<int>(handle_), nullptr, nullptr, SOCK_CLOEXEC));
}

void PeerListener::Close() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace velkor::platform::testing
