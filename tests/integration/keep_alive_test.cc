// The keep-alive thread: a heartbeat about every 5 seconds while a socket
// exists, none without one, none at all in the early build.
#include <gtest/gtest.h>

#include <thread>

#include "link_fixture.h"

namespace velkor::testing {
namespace {

using Clock = std::chrono::steady_clock;

TEST_F(LinkTest, HeartbeatEveryFiveSecondsWhileConnectedAndNoneAfterRelease) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);

  // Note when the count moves over 12 seconds.
  std::vector<Clock::time_point> beats;
  int seen = Heartbeats();
  auto end = Clock::now() + std::chrono::seconds(12);
  while (Clock::now() < end) {
    int now = Heartbeats();
    if (now != seen) {
      beats.push_back(Clock::now());
      seen = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(beats.size(), 2u);
  for (size_t i = 1; i < beats.size(); ++i) {
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(beats[i] - beats[i - 1]).count();
    EXPECT_GE(gap, 4500);
    EXPECT_LE(gap, 5800);
    std::printf("heartbeat interval seen: %lld ms\n", static_cast<long long>(gap));
  }

  lib->ReleaseDevice();
  int afterRelease = Heartbeats();
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  EXPECT_EQ(Heartbeats(), afterRelease);
}

TEST_F(LinkTest, EarlyBuildSendsNoHeartbeat) {
  auto sim = StartSim();
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  EXPECT_EQ(Heartbeats(), 0);
}

// Logins and releases in quick succession while the thread runs: every
// heartbeat the simulator sees arrives whole, on a live connection.
TEST_F(LinkTest, HeartbeatNeverInterleavesWithRequestsOrClosedSockets) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  for (int i = 0; i < 30; ++i) {
    uint16_t retCode = 0;
    ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
    lib->ReleaseDevice();
  }
  for (const auto& request : Requests()) {
    EXPECT_EQ(request.rfind("{\"data\":{\"IDCode\":\"123456\"},\"method\":\"Init_Device\"", 0), 0u) << request;
  }
}

}  // namespace
}  // namespace velkor::testing
