// SPDX-License-Identifier: Apache-2.0
// The device tracking against Debian's real adb, with recorder-sim
// processes as its devices: a recorder docked while the tracker watches
// appears in a listing, and one pulled out leaves the listing or goes
// offline, each without a poll of "adb devices".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "adb_server.h"
#include "fleet/device_tracker.h"
#include "platform/env.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkor::fleet {
namespace {

using testing::AdbServer;
using testing::SimProcess;

constexpr int kServerPort = 16331;

// The listings the tracker delivered, waited on from the test's thread.
class Listings {
 public:
  void Add(const std::vector<ListedDevice>& listing) {
    std::lock_guard<std::mutex> lock(mutex_);
    all_.push_back(listing);
    changed_.notify_all();
  }
  // Waits (at most 15 s) for a listing that satisfies holds.
  bool WaitFor(const std::function<bool(const std::vector<ListedDevice>&)>& holds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(15), [&] {
      return std::any_of(all_.begin(), all_.end(), holds);
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<ListedDevice>> all_;
};

std::string StateOf(const std::vector<ListedDevice>& listing, const std::string& serial) {
  for (const ListedDevice& device : listing) {
    if (device.serial == serial) return device.state;
  }
  return "";  // not listed
}

TEST(DeviceTrackerAdbTest, SeesARecorderDockedAndPulledOutAsItHappens) {
  testing::TempDir dir;
  // One recorder on an emulator port before the server starts, which adb
  // finds by itself; the other joins later through "adb connect".
  SimProcess first({"--port", "0", "--adb-port", "5555", "--state", dir.File("a.json")});
  AdbServer adb(kServerPort);
  ASSERT_TRUE(adb.WaitForDevice("emulator-5554"));

  Listings listings;
  TrackerOptions options;
  options.port = kServerPort;
  options.onListing = [&](const std::vector<ListedDevice>& listing) { listings.Add(listing); };
  DeviceTracker tracker(platform::DefaultEnv(), options);
  tracker.Start();
  EXPECT_TRUE(listings.WaitFor([](const auto& l) { return StateOf(l, "emulator-5554") == "device"; }));

  const int port = 5611;  // past the emulator ports adb scans by itself
  auto second = std::make_unique<SimProcess>(
      std::vector<std::string>{"--port", "0", "--adb-port", std::to_string(port), "--state", dir.File("b.json")});
  ASSERT_TRUE(adb.Connect(port));
  const std::string docked = "127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(listings.WaitFor([&](const auto& l) {
    return StateOf(l, docked) == "device" && StateOf(l, "emulator-5554") == "device";
  })) << "the docked recorder is listed beside the first";

  second.reset();  // pulled out
  EXPECT_TRUE(listings.WaitFor([&](const auto& l) {
    const std::string state = StateOf(l, docked);
    return (state.empty() || state == "offline") && StateOf(l, "emulator-5554") == "device";
  })) << "the pulled-out recorder leaves the listing or goes offline; the other stays";
  tracker.Stop();
}

}  // namespace
}  // namespace velkor::fleet
