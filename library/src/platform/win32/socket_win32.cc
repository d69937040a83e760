// SPDX-License-Identifier: Apache-2.0
// Sockets on Windows: Windows Sockets 2.2. Every socket is made
// non-inheritable, so the bridge tool and the console (and a server they
// leave behind) never hold a connection of ours, and non-blocking once it
// is connected: a send to a peer that stops reading then fails at its limit
// instead of waiting for room without end, and every wait is a select
// bounded by what is left of the limit.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <utility>

#include "platform/win32/windows_env.h"
#include "platform/win32/windows_error.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What is left until the deadline, rounded up: a wait ends at its deadline,
// never a moment before it.
milliseconds LeftUntil(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

std::string Milliseconds(milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

SOCKET NewStreamSocket() {
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET) {
    // Older systems ignore the flag; this makes sure.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  }
  return s;
}

// Selects the socket for reading or writing within the limit, again after
// an interruption with what is left: >0 ready, 0 time-out, SOCKET_ERROR.
int SelectFor(SOCKET socket, bool forWriting, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    long ms = static_cast<long>(LeftUntil(deadline).count());
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    int rc = forWriting ? ::select(0, nullptr, &ready, nullptr, &wait) : ::select(0, &ready, nullptr, nullptr, &wait);
    if (rc != SOCKET_ERROR || ::WSAGetLastError() != WSAEINTR) return rc;
  }
}

class SocketLayer final : public SocketStartup {
 public:
  ~SocketLayer() override { Shutdown(); }
  void Shutdown() override {
    if (started_) ::WSACleanup();
    started_ = false;
  }

 private:
  bool started_ = true;
};

class WindowsSocket final : public Socket {
 public:
  explicit WindowsSocket(SOCKET socket) : socket_(socket) {}
  ~WindowsSocket() override { Close(); }
  WindowsSocket(const WindowsSocket&) = delete;
  WindowsSocket& operator=(const WindowsSocket&) = delete;

  bool valid() const override { return socket_ != INVALID_SOCKET; }

  Status Connect(std::uint16_t port) override {
    const std::string context = "connecting to 127.0.0.1:" + std::to_string(port);
    if (!valid()) return NoSocket(context);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(port);
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      u_long nonBlocking = 1;
      if (::ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) {
        return WindowsError("making the connection non-blocking", ::WSAGetLastError());
      }
      return Status::Ok();
    }
    const DWORD error = ::WSAGetLastError();
    // Windows lets a refused socket connect again, but not every Windows
    // Sockets does (wine refuses it for good): the next attempt gets a fresh
    // socket, made the same way.
    Close();
    socket_ = NewStreamSocket();
    return WindowsError(context, error);
  }

  Result<size_t> Send(const char* data, size_t count, milliseconds limit) override {
    if (!valid()) return NoSocket("sending");
    const auto deadline = Clock::now() + limit;
    const int chunk = static_cast<int>(std::min<size_t>(count, 1 << 30));
    for (;;) {
      // Windows raises no signal for a vanished peer; the call fails.
      int sent = ::send(socket_, data, chunk, 0);
      if (sent != SOCKET_ERROR) return static_cast<size_t>(sent);
      const DWORD error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return WindowsError("sending", error);
      const milliseconds left = LeftUntil(deadline);
      int ready = left.count() > 0 ? SelectFor(socket_, true, left) : 0;
      if (ready == SOCKET_ERROR) return WindowsError("waiting to send", ::WSAGetLastError());
      if (ready == 0) {
        return Status::Failure(Cause::kTimedOut,
                               "no room to send within " + Milliseconds(limit) + ": the peer does not read");
      }
    }
  }

  Result<size_t> Receive(char* buffer, size_t capacity, milliseconds limit) override {
    if (!valid()) return NoSocket("receiving");
    const auto deadline = Clock::now() + limit;
    const int wanted = static_cast<int>(std::min<size_t>(capacity, 1 << 30));
    for (;;) {
      int got = ::recv(socket_, buffer, wanted, 0);
      if (got > 0) return static_cast<size_t>(got);
      if (got == 0) return Status::Failure(Cause::kConnectionClosed, "the peer closed the connection");
      const DWORD error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return WindowsError("receiving", error);
      const milliseconds left = LeftUntil(deadline);
      int ready = left.count() > 0 ? SelectFor(socket_, false, left) : 0;
      if (ready == SOCKET_ERROR) return WindowsError("waiting to receive", ::WSAGetLastError());
      if (ready == 0) return Status::Failure(Cause::kNoReply, "nothing came within " + Milliseconds(limit));
    }
  }

  void Close() override {
    if (valid()) ::closesocket(std::exchange(socket_, INVALID_SOCKET));
  }

 private:
  static Status NoSocket(const std::string& context) {
    return Status::Failure(Cause::kConnectionClosed, context + ": the socket is closed");
  }

  SOCKET socket_;
};

}  // namespace

Result<std::unique_ptr<SocketStartup>> WindowsEnv::StartSocketLayer() {
  WSADATA data;
  if (int rc = ::WSAStartup(MAKEWORD(2, 2), &data); rc != 0) {
    return WindowsError("starting Windows Sockets 2.2", static_cast<DWORD>(rc));
  }
  if (data.wVersion != MAKEWORD(2, 2)) {
    ::WSACleanup();
    return Status::Failure(Cause::kSystem, "starting Windows Sockets 2.2: this system offers another version");
  }
  return std::unique_ptr<SocketStartup>(std::make_unique<SocketLayer>());
}

Result<std::unique_ptr<Socket>> WindowsEnv::NewLoopbackSocket() {
  SOCKET s = NewStreamSocket();
  if (s == INVALID_SOCKET) return WindowsError("making a socket", ::WSAGetLastError());
  return std::unique_ptr<Socket>(std::make_unique<WindowsSocket>(s));
}

}  // namespace velkor::platform
