// SPDX-License-Identifier: Apache-2.0
// The wait for adb to settle, over the fake source and a fake clock: what
// makes it wait, when it ends, and what it answers.
#include "fleet/settle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_recorder.h"

namespace velkor::fleet {
namespace {

using std::chrono::milliseconds;
using testing::FakeSource;

class SettleTest : public ::testing::Test {
 protected:
  Result<std::vector<ListedDevice>> List(milliseconds limit = kSettleLimit) { return List(source_, limit); }
  Result<std::vector<ListedDevice>> List(FakeSource& source, milliseconds limit = kSettleLimit) {
    now_ = start_;
    told_.clear();
    SettleClock clock{[this] { return now_; }, [this](milliseconds pause) { now_ += pause; }};
    return ListSettled(source, clock, [this](const std::vector<ListedDevice>& seen) { told_.push_back(seen.size()); },
                       limit);
  }
  milliseconds Waited() const { return std::chrono::duration_cast<milliseconds>(now_ - start_); }
  static std::vector<std::string> States(const std::vector<ListedDevice>& devices) {
    std::vector<std::string> states;
    for (const ListedDevice& d : devices) states.push_back(d.serial + " " + d.state);
    return states;
  }

  FakeSource source_;
  const std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point now_{};
  std::vector<size_t> told_;
};

TEST_F(SettleTest, ASettledListingIsTheAnswerAtOnce) {
  source_.Add("a");
  source_.Add("b").state = "unauthorized";  // waits for a person, not for adb
  Result<std::vector<ListedDevice>> listed = List();
  ASSERT_TRUE(listed.ok());
  EXPECT_THAT(States(listed.value()), ::testing::ElementsAre("a device", "b unauthorized"));
  EXPECT_EQ(source_.listings(), 1);
  EXPECT_EQ(Waited(), milliseconds(0));
  EXPECT_TRUE(told_.empty());
}

// A fresh server finds the recorders one by one: the answer has them all.
TEST_F(SettleTest, AServerJustStartedIsListedUntilItsListHoldsStill) {
  source_.StartServerAtFirstListing();
  source_.Add("a");
  source_.BeforeEachListing([this](int n) {
    if (n == 3) source_.Add("b");
    if (n == 5) source_.Add("c");
  });
  Result<std::vector<ListedDevice>> listed = List();
  ASSERT_TRUE(listed.ok());
  EXPECT_THAT(States(listed.value()), ::testing::ElementsAre("a device", "b device", "c device"));
  // The last change came with the 5th listing, 1 s after it the wait ends.
  EXPECT_EQ(Waited(), 4 * kSettlePeriod + kSettleStill);
  EXPECT_EQ(told_, std::vector<size_t>{1});
}

TEST_F(SettleTest, ARecorderOnItsWayIsWaitedFor) {
  struct Case {
    const char* state;
  } cases[] = {{"offline"}, {"connecting"}, {"authorizing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    FakeSource source;
    source.Add("a");
    source.Add("b").state = c.state;
    source.BeforeEachListing([&source](int n) {
      if (n == 4) source.Get("b").state = "device";
    });
    Result<std::vector<ListedDevice>> listed = List(source);
    ASSERT_TRUE(listed.ok());
    EXPECT_THAT(States(listed.value()), ::testing::ElementsAre("a device", "b device"));
    EXPECT_EQ(Waited(), 3 * kSettlePeriod + kSettleStill);
  }
}

// One that never settles is answered as it is at the bound: its run then
// reports it as a failed row with its cause.
TEST_F(SettleTest, TheWaitIsBoundedAndAnswersWhatIsListedThen) {
  source_.Add("a");
  source_.Add("b").state = "offline";
  Result<std::vector<ListedDevice>> listed = List(milliseconds(5000));
  ASSERT_TRUE(listed.ok());
  EXPECT_THAT(States(listed.value()), ::testing::ElementsAre("a device", "b offline"));
  EXPECT_EQ(Waited(), milliseconds(5000));
}

TEST_F(SettleTest, AListingThatFailsWhileWaitingEndsTheWaitWithItsCause) {
  source_.Add("a").state = "offline";
  source_.BeforeEachListing([this](int n) {
    if (n == 2) source_.FailListing(Status::Failure(Cause::kAdbCrashed, "adb was killed by SIGKILL"));
  });
  Result<std::vector<ListedDevice>> listed = List();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.status().cause(), Cause::kAdbCrashed);
  EXPECT_EQ(Waited(), kSettlePeriod);
}

}  // namespace
}  // namespace velkor::fleet
