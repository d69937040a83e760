// SPDX-License-Identifier: Apache-2.0
// The keep-alive thread on a fake clock: a heartbeat every 5 seconds while
// a socket exists, a look every second while none does, none at all in the
// early build, and a stop that does not wait out a pause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link_fake_fixture.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class KeepAliveTest : public FakeLinkTest {
 protected:
  // Lets the keep-alive thread run to its next pause: moves the clock to the
  // deadline it waits for and waits until it waits again.
  void NextPause() {
    int begun = env_.WaitsBegun();
    ASSERT_TRUE(env_.AdvanceToNextWait());
    ASSERT_TRUE(env_.AwaitWaitsBegun(begun + 1));
  }
};

TEST_F(KeepAliveTest, HeartbeatEveryFiveSecondsWhileASocketExistsAndALookEverySecondWithout) {
  auto lib = MakeLibrary();
  ASSERT_TRUE(env_.AwaitWaitsBegun(1));
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(1000)));  // no socket: looks again in 1 s
  NextPause();
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(2000)));

  env_.SetAcceptConnects(true);
  lib->link().LocateDirectories();
  ASSERT_TRUE(lib->link().ConnectDevice().ok());
  for (int i = 0; i < 3; ++i) NextPause();
  EXPECT_THAT(env_.HeartbeatTimes(), ElementsAre(milliseconds(2000), milliseconds(7000), milliseconds(12000)));
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(17000)));
  for (const FakeSend& send : env_.Sends()) EXPECT_EQ(send.bytes, "{\"method\":\"heartbeat\"}\r\n");

  lib->ReleaseDevice();
  NextPause();  // at 17 s: no socket, nothing sent, the next look in 1 s
  NextPause();
  EXPECT_EQ(env_.HeartbeatTimes().size(), 3u);
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(19000)));
}

// A heartbeat into a full send buffer is dropped at once: waiting there
// would hold the link's lock, and the caller's next call would wait behind
// it on top of its own bound.
TEST_F(KeepAliveTest, AHeartbeatNeverWaitsOnAPeerThatDoesNotRead) {
  auto lib = MakeLibrary();
  ASSERT_TRUE(env_.AwaitWaitsBegun(1));
  env_.SetAcceptConnects(true);
  lib->link().LocateDirectories();
  ASSERT_TRUE(lib->link().ConnectDevice().ok());
  NextPause();  // at 1 s: the first heartbeat, the next due at 6 s
  env_.SetWritable(false);
  NextPause();  // at 6 s: no room, nothing waited for
  NextPause();
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(16000)));
  EXPECT_THAT(env_.HeartbeatTimes(), ElementsAre(milliseconds(1000)));
}

TEST_F(KeepAliveTest, UnconnectedSocketGetsItsHeartbeatTriedAndIgnored) {
  // The refused first connect leaves a socket; the thread sends on it (and
  // fails) and keeps the 5 s rhythm.
  env_.SetLaunchHandler([](const FakeLaunch&) { return CouldNotStart(); });
  auto lib = MakeLibrary();
  ASSERT_TRUE(env_.AwaitWaitsBegun(1));
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
  ASSERT_TRUE(lib->link().hasSocket());
  NextPause();
  EXPECT_THAT(env_.BlockedWaits(), ElementsAre(milliseconds(6000)));
  EXPECT_THAT(env_.Sends(), IsEmpty());
}

TEST_F(KeepAliveTest, EarlyBuildHasNoKeepAliveThread) {
  env_.SetAcceptConnects(true);
  auto lib = MakeLibrary(Variant::kEarly);
  lib->link().LocateDirectories();
  ASSERT_TRUE(lib->link().ConnectDevice().ok());
  env_.Advance(std::chrono::seconds(60));
  EXPECT_EQ(env_.WaitsBegun(), 0);
  EXPECT_THAT(env_.Sends(), IsEmpty());
}

TEST_F(KeepAliveTest, UnloadPausesFiveSecondsInTheBuildsWithTheThreadOnly) {
  for (Variant variant : {Variant::kStandard, Variant::kTimeZone, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    FakeEnv env;
    Library lib(env, variant, "123456");
    lib.Unload();
    EXPECT_EQ(env.Elapsed(), FeaturesOf(variant).keepAlive ? kUnloadPause : milliseconds(0));
  }
}

TEST_F(KeepAliveTest, DestroyingTheLibraryStopsTheThreadWithoutAPause) {
  {
    auto lib = MakeLibrary();
    ASSERT_TRUE(env_.AwaitWaitsBegun(1));
  }
  EXPECT_EQ(env_.Elapsed(), milliseconds(0));
  EXPECT_THAT(env_.BlockedWaits(), IsEmpty());
}

}  // namespace
}  // namespace velkor::testing
