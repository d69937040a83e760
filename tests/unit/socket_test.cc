// The loopback stream socket, against a listener of the test's own: the
// same cases on POSIX and on Windows (the peer in peer_socket_*.cc).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "peer_socket.h"
#include "platform/platform.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using testing::PeerConnection;
using testing::PeerListener;
using testing::UnusedPort;
using Clock = std::chrono::steady_clock;

// A connected pair: our StreamSocket and the listener's end.
class ConnectedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.listening()) << "cannot listen on the loopback address";
    socket_ = StreamSocket::Create();
    ASSERT_TRUE(socket_.valid());
    ASSERT_TRUE(socket_.ConnectLoopback(listener_.port()));
    peer_ = listener_.Accept();
    ASSERT_TRUE(peer_.valid());
  }

  PeerListener listener_;
  StreamSocket socket_;
  PeerConnection peer_;
};

TEST_F(ConnectedSocketTest, SentBytesArriveAsTheyAre) {
  const std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":4242}\n";
  EXPECT_EQ(socket_.Send(request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  EXPECT_EQ(socket_.Send(heartbeat.data(), static_cast<int>(heartbeat.size())), 24);
  EXPECT_EQ(peer_.ReadExactly(request.size() + 24), request + heartbeat);
}

TEST_F(ConnectedSocketTest, WaitWithoutDataTimesOutAfterTheLimit) {
  const auto start = Clock::now();
  EXPECT_EQ(socket_.WaitReadable(milliseconds(200)), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(190));
  EXPECT_LT(elapsed, milliseconds(2000));
}

TEST_F(ConnectedSocketTest, DataMakesTheSocketReadableAndIsReceived) {
  ASSERT_TRUE(peer_.Send("PP{\"errCode\":200}"));
  EXPECT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[1024] = {};
  EXPECT_EQ(socket_.Receive(buffer, sizeof buffer), 17);
  EXPECT_EQ(std::string(buffer, 17), "PP{\"errCode\":200}");
}

TEST_F(ConnectedSocketTest, ReceiveTakesNoMoreThanItsCapacity) {
  ASSERT_TRUE(peer_.Send(std::string(1500, 'r')));
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[1024];
  EXPECT_EQ(socket_.Receive(buffer, 1024), 1024);
  ASSERT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  EXPECT_EQ(socket_.Receive(buffer, 1024), 476);
}

TEST_F(ConnectedSocketTest, PeerClosingMakesReadableAndReceiveGivesZero) {
  peer_.Close();
  EXPECT_GT(socket_.WaitReadable(milliseconds(5000)), 0);
  char buffer[16];
  EXPECT_EQ(socket_.Receive(buffer, sizeof buffer), 0);
}

TEST_F(ConnectedSocketTest, SendingToAVanishedPeerFailsWithoutASignal) {
  // A signal would end this test program; the send must only fail.
  peer_.Close();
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
  EXPECT_TRUE(peer_.SeesEnd());
  socket_.Close();  // a second close does nothing
  EXPECT_FALSE(socket_.valid());
}

TEST_F(ConnectedSocketTest, MovingHandsOverTheConnection) {
  StreamSocket moved(std::move(socket_));
  EXPECT_FALSE(socket_.valid());
  ASSERT_TRUE(moved.valid());
  EXPECT_EQ(moved.Send("x", 1), 1);
  EXPECT_EQ(peer_.ReadExactly(1), "x");
  { StreamSocket gone(std::move(moved)); }
  // The connection ended with its last owner.
  EXPECT_TRUE(peer_.SeesEnd());
}

TEST_F(ConnectedSocketTest, MoveAssignmentClosesTheConnectionItReplaces) {
  StreamSocket other = StreamSocket::Create();
  ASSERT_TRUE(other.ConnectLoopback(listener_.port()));
  PeerConnection otherPeer = listener_.Accept();
  ASSERT_TRUE(otherPeer.valid());
  socket_ = std::move(other);
  EXPECT_FALSE(other.valid());
  EXPECT_TRUE(peer_.SeesEnd()) << "the replaced connection is still open";
  EXPECT_EQ(socket_.Send("y", 1), 1);
  EXPECT_EQ(otherPeer.ReadExactly(1), "y");
}

TEST(StreamSocketTest, ConnectionRefusedThenAcceptedThroughTheSameObject) {
  // The connect sequence tries, starts the forwarding, then tries again.
  const std::uint16_t port = UnusedPort();
  StreamSocket socket = StreamSocket::Create();
  ASSERT_TRUE(socket.valid());
  EXPECT_FALSE(socket.ConnectLoopback(port));
  EXPECT_TRUE(socket.valid()) << "a refused socket is still a socket in the slot";

  PeerListener listener(port);
  ASSERT_TRUE(listener.listening());
  EXPECT_TRUE(socket.ConnectLoopback(port));
  EXPECT_EQ(socket.Send("z", 1), 1);
  EXPECT_EQ(listener.Accept().ReadExactly(1), "z");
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

TEST(SocketLayerTest, StartsAndShutsDown) {
  SocketLayer layer;
  EXPECT_TRUE(layer.started());
  layer.Shutdown();
  EXPECT_FALSE(layer.started());
  layer.Shutdown();  // once is enough
  EXPECT_FALSE(layer.started());
}

}  // namespace
}  // namespace velkor::platform
