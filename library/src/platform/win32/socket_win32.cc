// Sockets on Windows: Windows Sockets 2.2. Every socket is made
// non-inheritable, so the bridge tool and the console (and a server they
// leave behind) never hold a connection of ours.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <utility>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

constexpr std::intptr_t kNoSocket = static_cast<std::intptr_t>(INVALID_SOCKET);

SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

SOCKET NewStreamSocket() {
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET) {
    // Older systems ignore the flag; this makes sure.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  }
  return s;
}

}  // namespace

SocketLayer::SocketLayer() {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  if (data.wVersion != MAKEWORD(2, 2)) {
    ::WSACleanup();
    return;
  }
  started_ = true;
}

SocketLayer::~SocketLayer() { Shutdown(); }

void SocketLayer::Shutdown() {
  if (started_) ::WSACleanup();
  started_ = false;
}

StreamSocket::~StreamSocket() { Close(); }

StreamSocket::StreamSocket(StreamSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}

StreamSocket StreamSocket::Create() { return StreamSocket(static_cast<std::intptr_t>(NewStreamSocket())); }

bool StreamSocket::valid() const { return handle_ != kNoSocket; }

bool StreamSocket::ConnectLoopback(uint16_t port) {
  if (!valid()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::connect(AsSocket(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  // Windows lets a refused socket connect again, but not every Windows
  // Sockets does (wine refuses it for good): the next attempt gets a fresh
  // socket, made the same way.
  Close();
  handle_ = static_cast<std::intptr_t>(NewStreamSocket());
  return false;
}

int StreamSocket::Send(const char* data, int count) {
  if (!valid()) return -1;
  // Windows raises no signal for a vanished peer; the call fails.
  int sent = ::send(AsSocket(handle_), data, count, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

namespace {

// Selects one socket for reading or writing, again after an interruption
// with what is left of the limit.
int SelectFor(SOCKET socket, bool forWriting, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    long ms = left.count() > 0 ? static_cast<long>(left.count()) : 0;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    int rc = forWriting ? ::select(0, nullptr, &ready, nullptr, &wait) : ::select(0, &ready, nullptr, nullptr, &wait);
    if (rc != SOCKET_ERROR) return rc;
    if (::WSAGetLastError() != WSAEINTR) return -1;
  }
}

}  // namespace

int StreamSocket::WaitReadable(std::chrono::milliseconds limit) {
  if (!valid()) return -1;
  return SelectFor(AsSocket(handle_), false, limit);
}

int StreamSocket::WaitWritable(std::chrono::milliseconds limit) {
  if (!valid()) return -1;
  return SelectFor(AsSocket(handle_), true, limit);
}

int StreamSocket::Receive(char* buffer, int capacity) {
  if (!valid()) return -1;
  int got = ::recv(AsSocket(handle_), buffer, capacity, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

void StreamSocket::Close() {
  if (valid()) ::closesocket(AsSocket(std::exchange(handle_, kNoSocket)));
}

}  // namespace velkor::platform
