// SPDX-License-Identifier: Apache-2.0
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "peer_socket.h"
#include "platform/env.h"

namespace velkor::platform::testing {
namespace {

// Windows Sockets for the whole test program.
class SocketsForTests : public ::testing::Environment {
 public:
  // GoogleTest calls this before the first test runs, so the socket calls below find Windows
  // Sockets started.
  void SetUp() override {
    Result<std::unique_ptr<SocketStartup>> layer = DefaultEnv().StartSocketLayer();
    ASSERT_TRUE(layer.ok()) << layer.status().ToString();
    // Kept in a member because a local would be destroyed when SetUp returns, before any test has
    // used a socket.
    layer_ = std::move(layer).value();
  }

 private:
  std::unique_ptr<SocketStartup> layer_;
};
// Initialising this constant registers the environment before main starts the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsForTests);

// Of and Handle translate between the header's signed -1 and the unsigned INVALID_SOCKET, so
// valid() and Close() can compare with -1 on this platform too.
SOCKET Of(std::intptr_t handle) { return handle == -1 ? INVALID_SOCKET : static_cast<SOCKET>(handle); }
std::intptr_t Handle(SOCKET s) { return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s); }

}  // namespace

bool PeerConnection::Send(const std::string& bytes) {
  // A failed send returns SOCKET_ERROR, which is -1 and so differs from the size of the text.
  return ::send(Of(handle_), bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}

std::string PeerConnection::ReadExactly(std::size_t count) {
  std::string text;
  char buffer[4096];
  while (text.size() < count) {
    // The minimum is taken in size_t before the cast, so the length given to recv is at most 4096
    // whatever count is.
    const int got = ::recv(Of(handle_), buffer, static_cast<int>(std::min(sizeof buffer, count - text.size())), 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

bool PeerConnection::SeesEnd() {
  // Windows takes this timeout as a DWORD of milliseconds. When it runs out recv returns
  // SOCKET_ERROR, not 0, and the result is false. The option stays set on the socket, so later
  // reads on this connection are bounded by it too.
  DWORD timeout = 2000;
  ::setsockopt(Of(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  char byte;
  return ::recv(Of(handle_), &byte, 1, 0) == 0;
}

void PeerConnection::Close() {
  if (handle_ != -1) ::closesocket(Of(handle_));
  handle_ = -1;
}

PeerListener::PeerListener(std::uint16_t port) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  handle_ = Handle(s);
  BOOL yes = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  address.sin_port = ::htons(port);
  int length = sizeof address;
  // The calls run in this order and stop at the first failure, leaving port_ at 0 while handle_
  // still owns the socket for Close.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 4) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ::ntohs(address.sin_port);
}

PeerConnection PeerListener::Accept() { return PeerConnection(Handle(::accept(Of(handle_), nullptr, nullptr))); }

void PeerListener::Close() {
  if (handle_ != -1) ::closesocket(Of(handle_));
  handle_ = -1;
}

}  // namespace velkor::platform::testing
