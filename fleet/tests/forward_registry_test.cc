// SPDX-License-Identifier: Apache-2.0
// The registry a signal uses to remove every forward the run still holds:
// a forward that adb is making when the signal comes is waited for, and no
// forward starts after it.
#include "fleet/forward_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace velkor::fleet {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(ForwardRegistryTest, HandsOverWhatIsHeldButNotWhatWasRemoved) {
  ForwardRegistry registry;
  for (auto [serial, port] : {std::pair{"a", 40001}, {"b", 40002}, {"c", 40003}}) {
    ASSERT_TRUE(registry.WillForward(serial));
    registry.Forwarded(serial, static_cast<std::uint16_t>(port));
  }
  ASSERT_TRUE(registry.WillForward("d"));
  registry.Forwarded("d", std::nullopt);  // adb made none
  registry.Removed(40002);
  EXPECT_THAT(registry.CloseAndTake(milliseconds(0)), ElementsAre(Pair(40001, "a"), Pair(40003, "c")));
}

TEST(ForwardRegistryTest, AForwardUnderWayIsWaitedForAndHandedOver) {
  ForwardRegistry registry;
  ASSERT_TRUE(registry.WillForward("a"));  // adb is running
  auto taken = std::async(std::launch::async, [&] { return registry.CloseAndTake(std::chrono::seconds(30)); });
  EXPECT_EQ(taken.wait_for(milliseconds(100)), std::future_status::timeout) << "it waits for the port";
  registry.Forwarded("a", 40001);
  EXPECT_THAT(taken.get(), ElementsAre(Pair(40001, "a")));
}

TEST(ForwardRegistryTest, NoForwardStartsOnceTheRunEnds) {
  ForwardRegistry registry;
  EXPECT_THAT(registry.CloseAndTake(milliseconds(0)), IsEmpty());
  EXPECT_FALSE(registry.WillForward("a"));
}

TEST(ForwardRegistryTest, AForwardThatNeverReportsDelaysTheEndOnlyUpToTheLimit) {
  ForwardRegistry registry;
  ASSERT_TRUE(registry.WillForward("a"));
  registry.WillForward("b");
  registry.Forwarded("b", 40002);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(registry.CloseAndTake(milliseconds(50)), ElementsAre(Pair(40002, "b")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// What the notes of a run are written from: every change, in order, and
// nothing for a forward adb did not make or a port not held.
TEST(ForwardRegistryTest, TellsWhatIsHeldAfterEveryChange) {
  ForwardRegistry registry;
  std::vector<std::map<std::uint16_t, std::string>> told;
  registry.OnChange([&](const std::map<std::uint16_t, std::string>& held) { told.push_back(held); });
  ASSERT_TRUE(registry.WillForward("a"));
  registry.Forwarded("a", 40001);
  ASSERT_TRUE(registry.WillForward("b"));
  registry.Forwarded("b", std::nullopt);
  registry.Removed(40009);
  registry.Removed(40001);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_THAT(told[0], ElementsAre(Pair(40001, "a")));
  EXPECT_THAT(told[1], IsEmpty());
}

}  // namespace
}  // namespace velkor::fleet
