// Sockets on POSIX: plain BSD sockets; the socket layer needs no start-up.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "platform/platform.h"

namespace velkor::platform {

SocketLayer::SocketLayer() : started_(true) {}
SocketLayer::~SocketLayer() = default;
void SocketLayer::Shutdown() { started_ = false; }

StreamSocket::~StreamSocket() { Close(); }

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

StreamSocket StreamSocket::Create() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return StreamSocket(fd);
}

bool StreamSocket::valid() const { return handle_ >= 0; }

bool StreamSocket::ConnectLoopback(uint16_t port) {
  if (!valid()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = static_cast<int>(handle_);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

int StreamSocket::Send(const char* data, int count) {
  if (!valid()) return -1;
  ssize_t sent;
  do {
    // MSG_NOSIGNAL: a vanished peer must fail the call, not kill the host.
    sent = ::send(static_cast<int>(handle_), data, static_cast<size_t>(count), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return static_cast<int>(sent);
}

namespace {

// Polls one descriptor for the events, restarting after a signal with what
// is left of the limit.
int PollFor(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    int rc = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace

int StreamSocket::WaitReadable(std::chrono::milliseconds limit) {
  if (!valid()) return -1;
  return PollFor(static_cast<int>(handle_), POLLIN, limit);
}

int StreamSocket::WaitWritable(std::chrono::milliseconds limit) {
  if (!valid()) return -1;
  return PollFor(static_cast<int>(handle_), POLLOUT, limit);
}

int StreamSocket::Receive(char* buffer, int capacity) {
  if (!valid()) return -1;
  ssize_t got;
  do {
    got = ::recv(static_cast<int>(handle_), buffer, static_cast<size_t>(capacity), 0);
  } while (got < 0 && errno == EINTR);
  return static_cast<int>(got);
}

void StreamSocket::Close() {
  if (valid()) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace velkor::platform
