// SPDX-License-Identifier: Apache-2.0
// The real Env's loopback stream socket, against a listener of the test's
// own: the same cases on POSIX and on Windows (the peer in
// peer_socket_*.cc). Each wait keeps its limit, and each failure names its
// cause: refused, closed, nothing within the limit, no room within it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "core/device_link.h"
#include "peer_socket.h"
#include "platform/env.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using testing::PeerConnection;
using testing::PeerListener;
using ::testing::StartsWith;
using testing::UnusedPort;
using Clock = std::chrono::steady_clock;

std::unique_ptr<Socket> NewSocket() {
  Result<std::unique_ptr<Socket>> made = DefaultEnv().NewLoopbackSocket();
  EXPECT_TRUE(made.ok()) << made.status().ToString();
  return made.ok() ? std::move(made).value() : nullptr;
}

// A connected pair: our socket and the listener's end.
class ConnectedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.listening()) << "cannot listen on the loopback address";
    socket_ = NewSocket();
    ASSERT_NE(socket_, nullptr);
    ASSERT_TRUE(socket_->Connect(listener_.port()).ok());
    peer_ = listener_.Accept();
    ASSERT_TRUE(peer_.valid());
  }

  Result<size_t> SendText(const std::string& text, milliseconds limit = milliseconds(1000)) {
    return socket_->Send(text.data(), text.size(), limit);
  }

  PeerListener listener_;
  std::unique_ptr<Socket> socket_;
  PeerConnection peer_;
};

TEST_F(ConnectedSocketTest, SentBytesArriveAsTheyAre) {
  const std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":4242}\n";
  EXPECT_EQ(SendText(request).value(), request.size());
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  // Limit 0: only what fits now, which a fresh connection has room for.
  EXPECT_EQ(SendText(heartbeat, milliseconds(0)).value(), 24u);
  EXPECT_EQ(peer_.ReadExactly(request.size() + 24), request + heartbeat);
}

TEST_F(ConnectedSocketTest, ReceiveWithoutDataGivesNoReplyAfterTheLimit) {
  char buffer[64];
  for (milliseconds limit : {milliseconds(0), milliseconds(200), milliseconds(350)}) {
    SCOPED_TRACE(limit.count());
    const auto start = Clock::now();
    const Result<size_t> got = socket_->Receive(buffer, sizeof buffer, limit);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(got.status().cause(), Cause::kNoReply);
    EXPECT_GE(elapsed, limit - milliseconds(10));
    EXPECT_LT(elapsed, limit + milliseconds(1500));
  }
}

TEST_F(ConnectedSocketTest, DataIsReceivedAsItComes) {
  char buffer[1024] = {};
  std::thread late([this] {
    std::this_thread::sleep_for(milliseconds(100));
    peer_.Send("PP{\"errCode\":200}");
  });
  const Result<size_t> got = socket_->Receive(buffer, sizeof buffer, milliseconds(5000));
  late.join();
  ASSERT_TRUE(got.ok()) << got.status().ToString();
  EXPECT_EQ(std::string(buffer, got.value()), "PP{\"errCode\":200}");
}

TEST_F(ConnectedSocketTest, ReceiveTakesNoMoreThanItsCapacity) {
  ASSERT_TRUE(peer_.Send(std::string(1500, 'r')));
  std::this_thread::sleep_for(milliseconds(50));
  char buffer[1024];
  EXPECT_EQ(socket_->Receive(buffer, 1024, milliseconds(5000)).value(), 1024u);
  EXPECT_EQ(socket_->Receive(buffer, 1024, milliseconds(0)).value(), 476u);
}

// The limit in force for one receive is not left behind for the next: a
// short wait after a long one is short, and the other way round.
TEST_F(ConnectedSocketTest, EachReceiveKeepsItsOwnLimit) {
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(socket_->Receive(buffer, sizeof buffer, milliseconds(300)).status().cause(), Cause::kNoReply);
  EXPECT_EQ(socket_->Receive(buffer, sizeof buffer, milliseconds(50)).status().cause(), Cause::kNoReply);
  EXPECT_LT(Clock::now() - start, milliseconds(300 + 50 + 1000));
  std::thread late([this] {
    std::this_thread::sleep_for(milliseconds(400));
    peer_.Send("x");
  });
  const Result<size_t> got = socket_->Receive(buffer, sizeof buffer, milliseconds(5000));
  late.join();
  EXPECT_TRUE(got.ok()) << got.status().ToString();
}

TEST_F(ConnectedSocketTest, PeerClosingGivesConnectionClosedAtOnce) {
  peer_.Close();
  char buffer[16];
  const auto start = Clock::now();
  const Result<size_t> got = socket_->Receive(buffer, sizeof buffer, milliseconds(5000));
  EXPECT_EQ(got.status().cause(), Cause::kConnectionClosed);
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
}

TEST_F(ConnectedSocketTest, SendingToAVanishedPeerFailsWithoutASignal) {
  // A signal would end this test program; the send must only fail.
  peer_.Close();
  listener_.Close();
  const std::string heartbeat = "{\"method\":\"heartbeat\"}\r\n";
  Status result;
  for (int attempt = 0; attempt < 50 && result.ok(); ++attempt) {
    result = SendText(heartbeat).status();
    std::this_thread::sleep_for(milliseconds(10));
  }
  // POSIX reports the peer's close (EPIPE), Windows the reset its close
  // made (WSAECONNRESET): either says the peer has gone.
  EXPECT_THAT(result.cause(), ::testing::AnyOf(Cause::kConnectionClosed, Cause::kConnectionReset))
      << result.ToString();
}

// A peer that stops reading: once the buffers are full a send waits only
// as long as it was told, and then says so.
TEST_F(ConnectedSocketTest, SendToAPeerThatDoesNotReadEndsAtItsLimit) {
  const std::string block(1 << 20, 'x');
  Status result;
  const auto start = Clock::now();
  for (int i = 0; i < 256 && result.ok(); ++i) result = SendText(block, milliseconds(300)).status();
  EXPECT_EQ(result.cause(), Cause::kTimedOut) << result.ToString();
  EXPECT_LT(Clock::now() - start, milliseconds(20000));
  // A limit of 0 never waits for room (it may find a little freed).
  const auto now = Clock::now();
  (void)SendText(block, milliseconds(0));
  EXPECT_LT(Clock::now() - now, milliseconds(200));
}

TEST_F(ConnectedSocketTest, ClosingEndsTheConnectionAndEveryCallAfterItFails) {
  socket_->Close();
  EXPECT_FALSE(socket_->valid());
  EXPECT_TRUE(peer_.SeesEnd());
  socket_->Close();  // a second close does nothing
  char byte;
  EXPECT_EQ(SendText("x").status().cause(), Cause::kConnectionClosed);
  EXPECT_EQ(socket_->Receive(&byte, 1, milliseconds(10)).status().cause(), Cause::kConnectionClosed);
  EXPECT_EQ(socket_->Connect(listener_.port()).cause(), Cause::kConnectionClosed);
}

TEST_F(ConnectedSocketTest, DestroyingEndsTheConnection) {
  socket_.reset();
  EXPECT_TRUE(peer_.SeesEnd());
}

// The connect sequence tries, starts the forwarding, then tries again with
// the same object.
TEST(LoopbackSocketTest, RefusedConnectNamesItsCauseAndMayBeTriedAgain) {
  const std::uint16_t port = UnusedPort();
  std::unique_ptr<Socket> socket = NewSocket();
  ASSERT_NE(socket, nullptr);
  const Status refused = socket->Connect(port);
  EXPECT_EQ(refused.cause(), Cause::kConnectionRefused);
  // What was tried, then the OS's own words.
  const std::string tried = "connecting to 127.0.0.1:" + std::to_string(port) + ": ";
  EXPECT_THAT(refused.message(), StartsWith(tried));
  EXPECT_GT(refused.message().size(), tried.size() + 4) << refused.message();
  EXPECT_TRUE(socket->valid()) << "a refused socket is still a socket in the slot";

  PeerListener listener(port);
  ASSERT_TRUE(listener.listening());
  ASSERT_TRUE(socket->Connect(port).ok());
  EXPECT_EQ(socket->Send("z", 1, milliseconds(1000)).value(), 1u);
  EXPECT_EQ(listener.Accept().ReadExactly(1), "z");
}

TEST(SocketLayerTest, StartsAndShutsDown) {
  Result<std::unique_ptr<SocketStartup>> layer = DefaultEnv().StartSocketLayer();
  ASSERT_TRUE(layer.ok()) << layer.status().ToString();
  layer.value()->Shutdown();
  layer.value()->Shutdown();  // once is enough
}

// The link's send on the real socket, to a peer that takes the connection
// and never reads: it fails within the send wait and holds nothing after.
// On Windows this is what the socket's non-blocking mode bounds.
TEST(LinkSendTest, PeerThatNeverReadsFailsTheSendWithinTheSendWait) {
  PeerListener listener;
  ASSERT_TRUE(listener.listening());
  DeviceLink link(DefaultEnv(), FeaturesOf(Variant::kStandard));
  ASSERT_TRUE(link.ConnectToPort(listener.port()));
  PeerConnection peer = listener.Accept();
  ASSERT_TRUE(peer.valid());
  const std::string message(64 << 20, 'x');
  const auto start = Clock::now();
  const Status sent = link.Send(message.data(), message.size());
  const auto took = Clock::now() - start;
  EXPECT_EQ(sent.cause(), Cause::kTimedOut) << sent.ToString();
  EXPECT_GE(took, kSendWait - milliseconds(50));
  EXPECT_LT(took, kSendWait + milliseconds(2000));
}

}  // namespace
}  // namespace velkor::platform
