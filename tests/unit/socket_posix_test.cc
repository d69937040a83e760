// The loopback stream socket on POSIX, against a listener of the test's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A listening socket on 127.0.0.1 at a port the system picks.
class Listener {
 public:
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failure is recorded with
  // ADD_FAILURE and the port stays 0.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose, so tests running side by side do not compete for a fixed
    // number. getsockname below reads back the choice.
    address.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) {
      ADD_FAILURE() << "cannot listen on the loopback address";
      return;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::uint16_t port() const { return port_; }
  // The next connection, as a plain descriptor owned by the caller.
  int Accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  // Resetting the descriptor makes a repeated call harmless: a test may close the listener early,
  // and the destructor calls this again.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A port on which nothing listens: one that was just given up.
std::uint16_t UnusedPort() {
  Listener listener;
  // The port is copied out before the destructor closes the listener, so the caller gets a number
  // that was bound a moment ago.
  return listener.port();
}

// A stream may deliver its bytes in pieces, so this reads until it has count of them. Each read is
// capped at what is still missing, leaving later bytes in the stream: for 5000 the caps are 4096,
// then 904 if the first read was full. The text is shorter than asked if the stream ends or a read
// fails.
std::string ReadExactly(int fd, size_t count) {
  std::string text;
  char buffer[4096];
  while (text.size() < count) {
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - text.size()), 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// True when the other end has closed: the descriptor turns readable within
// two seconds and a read gives the end of the stream.
bool PeerSeesEnd(int fd) {
  // A pending byte also makes the descriptor readable, but then recv returns 1 and the answer is
  // false. Tests therefore read what was sent before asking.
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 2000) != 1) return false;
  char byte;
  return ::recv(fd, &byte, 1, 0) == 0;
}

// A connected pair: our StreamSocket and the listener's end.
class ConnectedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = StreamSocket::Create();
    ASSERT_TRUE(socket_.valid());
    // Connecting and accepting work in one thread because the kernel completes the connection in
    // the listen queue, before anyone accepts it.
    ASSERT_TRUE(socket_.ConnectLoopback(listener_.port()));
    peer_ = listener_.Accept();
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    // This also runs after a failed SetUp, when there may be no peer. Tests that close the peer
    // themselves set it to -1, so a descriptor number that has since been reused is not closed by
    // mistake.
    if (peer_ >= 0) ::close(peer_);
  }

  void SendFromPeer(const std::string& text) {
    ASSERT_EQ(::send(peer_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  }

  Listener listener_;
  StreamSocket socket_;
  int peer_ = -1;
};

TEST_F(ConnectedSocketTest, SentBytesArriveAsTheyAre) {
  const std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":4242}\n";
  EXPECT_EQ(socket_.Send(request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  // 22 characters of JSON plus \r\n make 24. Both messages are then read as one run of bytes,
  // since a stream keeps no message boundaries.
  EXPECT_EQ(socket_.Send(heartbeat.data(), static_cast<int>(heartbeat.size())), 24);
  EXPECT_EQ(ReadExactly(peer_, request.size() + 24), request + heartbeat);
}

TEST_F(ConnectedSocketTest, WaitWithoutDataTimesOutAfterTheLimit) {
  const auto start = Clock::now();
  EXPECT_EQ(socket_.WaitReadable(milliseconds(200)), 0);
  const auto elapsed = Clock::now() - start;
  // Ten milliseconds of slack for a wait that ends slightly early by this clock.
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
  // Gives all 1500 bytes time to arrive, so that the first receive is bounded by its capacity and
  // not by what has come in so far. The second takes the remaining 1500 - 1024 = 476.
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[1024];
  EXPECT_EQ(socket_.Receive(buffer, 1024), 1024);
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  EXPECT_EQ(socket_.Receive(buffer, 1024), 476);
}

TEST_F(ConnectedSocketTest, PeerClosingMakesReadableAndReceiveGivesZero) {
  ::close(peer_);
  peer_ = -1;
  // The end of the stream counts as readable, so a wait reports it at once; the 0 from Receive is
  // what tells it from data.
  EXPECT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[16];
  EXPECT_EQ(socket_.Receive(buffer, sizeof buffer), 0);
}

TEST_F(ConnectedSocketTest, SendingToAVanishedPeerFailsWithoutASignal) {
  // A signal would end this test program; the send must only fail.
  ::close(peer_);
  peer_ = -1;
  listener_.Close();
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  int result = 0;
  // The first send can still succeed, because it only hands bytes to the kernel; the failure shows
  // once the peer's side has answered with a reset. Hence up to 50 tries, 10 ms apart.
  for (int attempt = 0; attempt < 50 && result >= 0; ++attempt) {
    result = socket_.Send(heartbeat.data(), static_cast<int>(heartbeat.size()));
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_LT(result, 0);
}

TEST_F(ConnectedSocketTest, ClosingEndsTheConnectionAndMakesTheSocketInvalid) {
  socket_.Close();
  EXPECT_FALSE(socket_.valid());
  EXPECT_TRUE(PeerSeesEnd(peer_));
  socket_.Close();  // a second close does nothing
  EXPECT_FALSE(socket_.valid());
}

TEST_F(ConnectedSocketTest, MovingHandsOverTheConnection) {
  StreamSocket moved(std::move(socket_));
  // Reading the moved-from socket is deliberate: it must have given up its descriptor, or two
  // owners would close the same one.
  EXPECT_FALSE(socket_.valid());
  ASSERT_TRUE(moved.valid());
  EXPECT_EQ(moved.Send("x", 1), 1);
  EXPECT_EQ(ReadExactly(peer_, 1), "x");
  { StreamSocket gone(std::move(moved)); }
  // The connection ended with its last owner.
  EXPECT_TRUE(PeerSeesEnd(peer_));
}

TEST_F(ConnectedSocketTest, MoveAssignmentClosesTheConnectionItReplaces) {
  StreamSocket other = StreamSocket::Create();
  ASSERT_TRUE(other.ConnectLoopback(listener_.port()));
  // The fixture has already accepted the first connection, so the next one in the queue belongs to
  // the new socket.
  const int otherPeer = listener_.Accept();
  ASSERT_GE(otherPeer, 0);
  socket_ = std::move(other);
  EXPECT_FALSE(other.valid());
  EXPECT_TRUE(PeerSeesEnd(peer_)) << "the replaced connection is still open";
  EXPECT_EQ(socket_.Send("y", 1), 1);
  EXPECT_EQ(ReadExactly(otherPeer, 1), "y");
  ::close(otherPeer);
}

TEST(StreamSocketTest, ConnectionRefusedThenAcceptedOnTheSameSocket) {
  // The connect sequence tries, starts the forwarding, then tries again
  // with the same socket.
  const std::uint16_t port = UnusedPort();
  StreamSocket socket = StreamSocket::Create();
  ASSERT_TRUE(socket.valid());
  EXPECT_FALSE(socket.ConnectLoopback(port));

  const int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ASSERT_EQ(::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listenFd, 1), 0);
  EXPECT_TRUE(socket.ConnectLoopback(port));
  // Nobody accepts this connection; the send succeeds because the kernel has completed it and
  // buffers the byte.
  EXPECT_EQ(socket.Send("z", 1), 1);
  ::close(listenFd);
}

TEST(StreamSocketTest, DefaultSocketIsInvalidAndEveryCallFails) {
  StreamSocket socket;
  EXPECT_FALSE(socket.valid());
  EXPECT_FALSE(socket.ConnectLoopback(UnusedPort()));
  EXPECT_LT(socket.Send("x", 1), 0);
  // Negative, not 0: a wait of 0 means the limit passed, and a receive of 0 means the peer closed.
  // An invalid socket must look like neither.
  EXPECT_LT(socket.WaitReadable(milliseconds(10)), 0);
  char byte;
  EXPECT_LT(socket.Receive(&byte, 1), 0);
  socket.Close();
}

TEST(SocketLayerTest, StartsAndShutsDown) {
  SocketLayer layer;
  EXPECT_TRUE(layer.started());
  layer.Shutdown();
  EXPECT_FALSE(layer.started());
}

}  // namespace
}  // namespace velkor::platform
