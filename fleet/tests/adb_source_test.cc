// SPDX-License-Identifier: Apache-2.0
// The adb source over the stand-in adb (tests/adb/adb) and recorder-sim:
// the listing it reads, adb missing, and the removal of every forward still
// held when a run is cut short.
#include "fleet/adb_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_process.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::fleet {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using velkor::testing::ScopedEnv;
using velkor::testing::TempDir;

AdbPlace StandIn() {
  std::string tool = velkor::testing::TestProgramDirectory() + velkor::testing::kBridgeToolInFolder;
  return {FolderOf(tool, velkor::testing::kSeparator), AdbFileName(velkor::testing::kSeparator == '\\')};
}

class AdbSourceTest : public ::testing::Test {
 protected:
  TempDir folder_;
  ScopedEnv log_{"FAKE_ADB_LOG", folder_.File("adb.log")};
  // No adb server answers here: the sessions run the stand-in.
  ScopedEnv server_{"ANDROID_ADB_SERVER_PORT", "1"};
};

TEST_F(AdbSourceTest, ListsWhatAdbDevicesLongPrints) {
  // As adb prints it on Windows: CR LF, and a note of a server it started.
  ScopedEnv devices("FAKE_ADB_DEVICES",
                    "* daemon started successfully\r\nList of devices attached\r\n"
                    "emulator-5554          device product:sdk model:x device:y transport_id:3\r\n"
                    "R58M                   unauthorized usb:1-1 transport_id:4\r\n\r\n");
  auto source = MakeAdbSource(platform::DefaultEnv(), StandIn());
  auto listed = source->ListAttached();
  ASSERT_TRUE(listed.ok()) << listed.status().ToString();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].serial, "emulator-5554");
  EXPECT_EQ((*listed)[0].state, "device");
  EXPECT_EQ((*listed)[0].transportId, "3");
  EXPECT_EQ((*listed)[1].state, "unauthorized");
  EXPECT_THAT(velkor::testing::AdbLines(folder_.File("adb.log")), Contains("devices -l"));
}

TEST_F(AdbSourceTest, AProgramThatPrintsNoListIsNoAdb) {
  ScopedEnv devices("FAKE_ADB_DEVICES", "adb: usage: unknown command devicez\n");
  auto listed = MakeAdbSource(platform::DefaultEnv(), StandIn())->ListAttached();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.status().cause(), Cause::kReplyMalformed);
}

TEST_F(AdbSourceTest, AMissingAdbIsKAdbMissing) {
  auto source = MakeAdbSource(platform::DefaultEnv(), {folder_.path(), "no-such-adb"});
  auto listed = source->ListAttached();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.status().cause(), Cause::kAdbMissing);
}

TEST_F(AdbSourceTest, RemoveAllForwardsRemovesWhatIsHeldAndRefusesNewForwards) {
  velkor::testing::SimProcess sim({"--port", "0"});
  ScopedEnv port("FAKE_ADB_FORWARD_PORT", std::to_string(sim.port()));
  auto source = MakeAdbSource(platform::DefaultEnv(), StandIn());
  auto held = source->NewRecorder("SIM0001");
  ASSERT_TRUE(held->Open().ok());

  source->RemoveAllForwards();
  std::vector<std::string> lines = velkor::testing::AdbLines(folder_.File("adb.log"));
  EXPECT_THAT(lines, Contains("-s SIM0001 forward --remove tcp:" + std::to_string(sim.port())));

  auto late = source->NewRecorder("SIM0002");
  Status refused = late->Open();
  EXPECT_EQ(refused.cause(), Cause::kCancelled);
  lines = velkor::testing::AdbLines(folder_.File("adb.log"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "-s SIM0002 forward tcp:0 tcp:9000"), 0);
}

}  // namespace
}  // namespace velkor::fleet
