// SPDX-License-Identifier: Apache-2.0
// The library through the real adb to recorder-sim acting as a device: the
// listing, a cold login, logout and login, device selection, and a push.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <memory>

#include "adb_server.h"
#include "core/library.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A simulated recorder reached only through adb; its own command port is a
// free one, so 8888 stays for the forwarding.
class SimDevice {
 public:
  SimDevice(const TempDir& dir, int adbPort) : name_("dev" + std::to_string(adbPort)) {
    stats_ = dir.File(name_ + ".stats.json");
    storage_ = dir.File(name_ + ".storage");
    process_ = std::make_unique<SimProcess>(std::vector<std::string>{
        "--port", "0", "--adb-port", std::to_string(adbPort), "--password", "123456", "--stats", stats_,
        "--storage", storage_, "--state", dir.File(name_ + ".state.json")});
  }
  int Count(const char* member) const {
    Json::Value stats;
    Json::Reader().parse(ReadFile(stats_), stats);
    return stats.isObject() ? stats.get(member, 0).asInt() : 0;
  }
  int Logins() const {
    Json::Value stats;
    Json::Reader().parse(ReadFile(stats_), stats);
    return stats.isObject() ? stats["methods"].get("Init_Device", 0).asInt() : 0;
  }
  const std::string& storage() const { return storage_; }

 private:
  std::string name_, stats_, storage_;
  std::unique_ptr<SimProcess> process_;
};

class EndToEndTest : public ::testing::Test {
 protected:
  // A server port of our own, so no test meets the user's server; the
  // server is killed when the test ends.
  EndToEndTest() : adb_(16037) {}

  std::unique_ptr<Library> MakeLibrary() {
    return std::make_unique<Library>(platform::DefaultEnv(), Variant::kStandard, "123456");
  }

  std::vector<std::string> List(Library& lib) {
    char buffer[1600] = {};
    char* list = buffer;
    int32_t count = 0;
    lib.ListDevices(&count, &list);
    std::vector<std::string> serials;
    for (int i = 0; i < count; ++i) serials.emplace_back(buffer + 32 * i);
    return serials;
  }

  TempDir dir_;
  AdbServer adb_;
};

TEST_F(EndToEndTest, ListingShowsTheSimulatedDevices) {
  auto lib = MakeLibrary();
  {
    SCOPED_TRACE("none");
    EXPECT_THAT(List(*lib), IsEmpty());
    adb_.Kill();
  }
  // A fresh server finds the emulator ports one by one, so its very first
  // listing may hold only some: wait until adb has them all, then list.
  {
    SCOPED_TRACE("one");
    SimDevice device(dir_, 5555);  // found when the server starts
    ASSERT_TRUE(adb_.WaitForDevice("emulator-5554"));
    EXPECT_THAT(List(*lib), ElementsAre("emulator-5554"));
    adb_.Kill();
  }
  {
    SCOPED_TRACE("two");
    SimDevice first(dir_, 5555), second(dir_, 5557);
    ASSERT_TRUE(adb_.WaitForDevice("emulator-5554"));
    ASSERT_TRUE(adb_.WaitForDevice("emulator-5556"));
    EXPECT_THAT(List(*lib), UnorderedElementsAre("emulator-5554", "emulator-5556"));
  }
}

// No server, no forwarding, the recorder's service not yet enabled.
TEST_F(EndToEndTest, ColdLoginSucceedsFirstTimeTwentyTimesInARow) {
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    SimDevice device(dir_, 5555);
    auto lib = MakeLibrary();
    uint16_t retCode = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
    std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(retCode, 1) << said;
    EXPECT_EQ(device.Logins(), 1);
    lib->ReleaseDevice();
    adb_.Kill();
  }
}

TEST_F(EndToEndTest, LogoutThenLoginAgain) {
  SimDevice device(dir_, 5555);
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  lib->ReleaseDevice();
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(device.Logins(), 2);
  EXPECT_THAT(adb_.Adb({"forward", "--list"}).output, ::testing::HasSubstr("tcp:8888 tcp:9000"));
  lib->ReleaseDevice();
  EXPECT_THAT(adb_.Adb({"forward", "--list"}).output, ::testing::Not(::testing::HasSubstr("tcp:8888")));
}

TEST_F(EndToEndTest, TwoDevicesAndNoneSelectedFailsCleanly) {
  SimDevice first(dir_, 5555), second(dir_, 5557);
  adb_.WaitForDevice("emulator-5554");
  adb_.WaitForDevice("emulator-5556");
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(first.Logins() + second.Logins(), 0);
}

TEST_F(EndToEndTest, SelectedDeviceIsTheOneReachedAlsoAfterSwitching) {
  SimDevice first(dir_, 5555), second(dir_, 5557);
  adb_.WaitForDevice("emulator-5554");
  adb_.WaitForDevice("emulator-5556");
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->SelectDevice("emulator-5556"), 1);
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(second.Logins(), 1);
  EXPECT_EQ(first.Logins(), 0);

  // Switch: the forwarding must now lead to the other device.
  ASSERT_EQ(lib->SelectDevice("emulator-5554"), 1);
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(first.Logins(), 1);
  EXPECT_EQ(second.Logins(), 1);
  lib->ReleaseDevice();
}

TEST_F(EndToEndTest, PushLineStoresAFileWhosePathHasBlanks) {
  SimDevice device(dir_, 5555);
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  std::filesystem::create_directories(dir_.File("my photos"));
  const std::string photo = dir_.File("my photos/face 1.jpg");
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(photo, bytes);
  EXPECT_EQ(lib->Cmd(("push \"" + photo + "\" \"/sdcard/face dir/face 1.jpg\"").c_str()), Status::Ok());
  const std::string stored = device.storage() + "/sdcard/face dir/face 1.jpg";
  EXPECT_TRUE(Eventually([&] { return ReadFile(stored) == bytes; }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace velkor::testing
