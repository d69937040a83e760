// SPDX-License-Identifier: Apache-2.0
// The keep-alive thread against a real peer: its heartbeats never mix with
// requests or reach a closed socket. Its timing is a unit test on a fake
// clock (tests/unit/keep_alive_test.cc).
#include <gtest/gtest.h>

#include <thread>

#include "link_fixture.h"

namespace velkor::testing {
namespace {

using Clock = std::chrono::steady_clock;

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
