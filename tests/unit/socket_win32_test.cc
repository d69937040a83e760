// The loopback stream socket on Windows (Windows Sockets 2.2), against a
// listener of the test's own: the same cases as on POSIX, and that our
// sockets are never inherited by the programs we start.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Windows Sockets for the whole test program.
class SocketsForTests : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(layer_.started()); }

 private:
  SocketLayer layer_;
};
const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsForTests);

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  address.sin_port = ::htons(port);
  return address;
}

// A listening socket on 127.0.0.1 at a port the system picks.
class Listener {
 public:
  Listener() {
    s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    int length = sizeof address;
    if (::bind(s_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s_, 4) != 0 ||
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on the loopback address";
      return;
    }
    port_ = ::ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::uint16_t port() const { return port_; }
  SOCKET Accept() { return ::accept(s_, nullptr, nullptr); }
  void Close() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

std::uint16_t UnusedPort() {
  Listener listener;
  return listener.port();
}

std::string ReadExactly(SOCKET s, size_t count) {
  std::string text;
  char buffer[4096];
  while (text.size() < count) {
    int got = ::recv(s, buffer, static_cast<int>(std::min(sizeof buffer, count - text.size())), 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// A connected pair: our StreamSocket and the listener's end.
class ConnectedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = StreamSocket::Create();
    ASSERT_TRUE(socket_.valid());
    ASSERT_TRUE(socket_.ConnectLoopback(listener_.port()));
    peer_ = listener_.Accept();
    ASSERT_NE(peer_, INVALID_SOCKET);
  }
  void TearDown() override {
    if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
  }
  void ClosePeer() {
    ::closesocket(peer_);
    peer_ = INVALID_SOCKET;
  }
  void SendFromPeer(const std::string& text) {
    ASSERT_EQ(::send(peer_, text.data(), static_cast<int>(text.size()), 0), static_cast<int>(text.size()));
  }

  Listener listener_;
  StreamSocket socket_;
  SOCKET peer_ = INVALID_SOCKET;
};

TEST_F(ConnectedSocketTest, SentBytesArriveAsTheyAre) {
  const std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":4242}\n";
  EXPECT_EQ(socket_.Send(request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  EXPECT_EQ(socket_.Send(heartbeat.data(), static_cast<int>(heartbeat.size())), 24);
  EXPECT_EQ(ReadExactly(peer_, request.size() + 24), request + heartbeat);
}

TEST_F(ConnectedSocketTest, WaitWithoutDataTimesOutAfterTheLimit) {
  const auto start = Clock::now();
  EXPECT_EQ(socket_.WaitReadable(milliseconds(200)), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(190));
  EXPECT_LT(elapsed, milliseconds(2000));
}

TEST_F(ConnectedSocketTest, DataMakesTheSocketReadableAndIsReceived) {
  SendFromPeer("PP{\"errCode\":200}");
  EXPECT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[1024] = {};
  EXPECT_EQ(socket_.Receive(buffer, sizeof buffer), 17);
  EXPECT_EQ(std::string(buffer, 17), "PP{\"errCode\":200}");
}

TEST_F(ConnectedSocketTest, ReceiveTakesNoMoreThanItsCapacity) {
  SendFromPeer(std::string(1500, 'r'));
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[1024];
  EXPECT_EQ(socket_.Receive(buffer, 1024), 1024);
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  EXPECT_EQ(socket_.Receive(buffer, 1024), 476);
}

TEST_F(ConnectedSocketTest, PeerClosingMakesReadableAndReceiveGivesZero) {
  ClosePeer();
  EXPECT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[16];
  EXPECT_EQ(socket_.Receive(buffer, sizeof buffer), 0);
}

TEST_F(ConnectedSocketTest, SendingToAVanishedPeerFails) {
  ClosePeer();
  listener_.Close();
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  int result = 0;
  for (int attempt = 0; attempt < 50 && result >= 0; ++attempt) {
    result = socket_.Send(heartbeat.data(), static_cast<int>(heartbeat.size()));
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_LT(result, 0);
}

TEST_F(ConnectedSocketTest, ClosingEndsTheConnectionAndMakesTheSocketInvalid) {
  socket_.Close();
  EXPECT_FALSE(socket_.valid());
  char byte;
  EXPECT_EQ(::recv(peer_, &byte, 1, 0), 0);
  socket_.Close();  // a second close does nothing
  EXPECT_FALSE(socket_.valid());
}

TEST_F(ConnectedSocketTest, MovingHandsOverTheConnection) {
  StreamSocket moved(std::move(socket_));
  EXPECT_FALSE(socket_.valid());
  ASSERT_TRUE(moved.valid());
  EXPECT_EQ(moved.Send("x", 1), 1);
  EXPECT_EQ(ReadExactly(peer_, 1), "x");
  { StreamSocket gone(std::move(moved)); }
  char byte;
  EXPECT_EQ(::recv(peer_, &byte, 1, 0), 0);
}

TEST_F(ConnectedSocketTest, MoveAssignmentClosesTheConnectionItReplaces) {
  StreamSocket other = StreamSocket::Create();
  ASSERT_TRUE(other.ConnectLoopback(listener_.port()));
  const SOCKET otherPeer = listener_.Accept();
  ASSERT_NE(otherPeer, INVALID_SOCKET);
  socket_ = std::move(other);
  EXPECT_FALSE(other.valid());
  char byte;
  EXPECT_EQ(::recv(peer_, &byte, 1, 0), 0) << "the replaced connection is still open";
  EXPECT_EQ(socket_.Send("y", 1), 1);
  EXPECT_EQ(ReadExactly(otherPeer, 1), "y");
  ::closesocket(otherPeer);
}

TEST(StreamSocketTest, ConnectionRefusedThenAcceptedThroughTheSameObject) {
  // The connect sequence tries, starts the forwarding, then tries again.
  const std::uint16_t port = UnusedPort();
  StreamSocket socket = StreamSocket::Create();
  ASSERT_TRUE(socket.valid());
  EXPECT_FALSE(socket.ConnectLoopback(port));
  EXPECT_TRUE(socket.valid()) << "a refused socket is still a socket in the slot";

  SOCKET listening = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL yes = TRUE;
  ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in address = Loopback(port);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  EXPECT_TRUE(socket.ConnectLoopback(port));
  EXPECT_EQ(socket.Send("z", 1), 1);
  SOCKET peer = ::accept(listening, nullptr, nullptr);
  EXPECT_EQ(ReadExactly(peer, 1), "z");
  ::closesocket(peer);
  ::closesocket(listening);
}

TEST(StreamSocketTest, DefaultSocketIsInvalidAndEveryCallFails) {
  StreamSocket socket;
  EXPECT_FALSE(socket.valid());
  EXPECT_FALSE(socket.ConnectLoopback(UnusedPort()));
  EXPECT_LT(socket.Send("x", 1), 0);
  EXPECT_LT(socket.WaitReadable(milliseconds(10)), 0);
  char byte;
  EXPECT_LT(socket.Receive(&byte, 1), 0);
  socket.Close();
}

TEST(StreamSocketTest, SocketIsNotInheritable) {
  // Else a console or tool we start (and a server it leaves running) would
  // keep our connection open after we close it.
  StreamSocket socket = StreamSocket::Create();
  ASSERT_TRUE(socket.valid());
  Listener listener;
  ASSERT_TRUE(socket.ConnectLoopback(listener.port()));
  SOCKET peer = listener.Accept();
  // Start a child that inherits every inheritable handle and outlives the
  // close below; the connection must still end at once.
  // (The stand-in bridge tool, told to linger.)
  ::SetEnvironmentVariableA("FAKE_ADB_SLEEP_MS", "4000");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::string line = std::string("\"") + VELKOR_FAKE_ADB + "\" version";
  BOOL created = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &child);
  ::SetEnvironmentVariableA("FAKE_ADB_SLEEP_MS", nullptr);
  ASSERT_TRUE(created);
  socket.Close();
  DWORD timeout = 2000;
  ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  char byte;
  EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the child holds our connection";
  ::TerminateProcess(child.hProcess, 0);
  ::WaitForSingleObject(child.hProcess, 5000);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  ::closesocket(peer);
}

TEST(SocketLayerTest, StartsVersionTwoTwoAndShutsDown) {
  SocketLayer layer;
  EXPECT_TRUE(layer.started());
  layer.Shutdown();
  EXPECT_FALSE(layer.started());
  layer.Shutdown();  // once is enough
  EXPECT_FALSE(layer.started());
}

}  // namespace
}  // namespace velkor::platform
