// SPDX-License-Identifier: Apache-2.0
// The dialog core through the real library (standard build) and Debian's
// real adb, with recorder-sim as adb devices (emulator-5554 on adb port
// 5555, emulator-5556 on 5557) and an adb server of the test's own. The
// host is the fake one, except that it really runs programs and keeps real
// time, so the core lists, chooses and reasons about failures as in use.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adb_server.h"
#include "tool/core/library_api.h"
#include "dialog_fixture.h"
#include "running_host.h"
#include "fake_host.h"
#include "tool/profile/simpleini_profile.h"
#include "sim_process.h"
#include "test_env.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kA[] = "emulator-5554";
constexpr char kB[] = "emulator-5556";

// A simulated recorder reached only through adb, with a state file of its
// own; its command port is a free one, so 8888 stays for the forwarding.
class SimDevice {
 public:
  SimDevice(const TempDir& dir, int adbPort, std::vector<std::string> extra = {})
      : state_(dir.File("dev" + std::to_string(adbPort) + ".state.json")), storage_(state_ + ".storage") {
    std::vector<std::string> options{"--port",  "0",      "--adb-port", std::to_string(adbPort), "--password",
                                     "123456",  "--state", state_};
    options.insert(options.end(), extra.begin(), extra.end());
    process_ = std::make_unique<velkor::testing::SimProcess>(options);
  }
  std::string State() const { return velkor::testing::ReadFile(state_); }
  // The files pushed to it with this name, wherever they landed.
  std::vector<std::string> FilesNamed(const std::string& name) const {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(storage_, error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename() == name) found.push_back(it->path().string());
    }
    return found;
  }

 private:
  std::string state_;
  std::string storage_;
  std::unique_ptr<velkor::testing::SimProcess> process_;
};

class DorvaneAdbTest : public ::testing::Test {
 protected:
  DorvaneAdbTest()
      : adb_(16038), locale_("LC_ALL", "C.UTF-8"), host_(dir_.path()), dlg_(host_, RealLibrary()) {
    host_.dialog = &dlg_;
    // The tool's folder: the delivered texts, in English, and the real adb
    // in its adb folder (the library runs the one beside this program).
    fs::copy_file(DORVANE_DELIVERED_CONFIG, dir_.File("Config.ini"));
    profile::WriteValue("language", "language", "2", dir_.File("Config.ini"));
    fs::create_directories(dir_.File("adb"));
    fs::create_symlink(velkor::testing::kRealAdb, dir_.File("adb/adb"));
  }
  ~DorvaneAdbTest() override { dlg_.OnDestroy(); }

  // The serials and their words in the chooser.
  std::vector<std::string> Chooser() const { return host_.recorderItems; }
  int IndexOf(const std::string& serial) const {
    for (std::size_t i = 0; i < host_.recorderItems.size(); ++i) {
      if (host_.recorderItems[i].rfind(serial, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown = host_.BoxTexts();
    host_.ClearLog();
    return shown;
  }
  void LogIn() {
    host_.Type(IDC_PASSWORD, "123456");
    host_.Click(IDC_LOGIN);
  }
  // Waits (at most 10 s) until adb lists serial in that state.
  bool WaitForState(const std::string& serial, const std::string& state) {
    for (int i = 0; i < 100; ++i) {
      if (adb_.Adb({"devices"}).output.find(serial + "\t" + state) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  TempDir dir_;
  velkor::testing::AdbServer adb_;
  velkor::testing::ScopedEnv locale_;
  RunningHost host_;
  CDorvaneDlg dlg_;
};

TEST_F(DorvaneAdbTest, ChoosingBWritesBOnlyAndLosingBLogsOutUntilItIsBack) {
  SimDevice a(dir_, 5555);
  auto b = std::make_unique<SimDevice>(dir_, 5557);
  ASSERT_TRUE(adb_.WaitForDevice(kA));
  ASSERT_TRUE(adb_.WaitForDevice(kB));
  ASSERT_TRUE(dlg_.OnInitDialog());
  host_.ClearLog();

  EXPECT_THAT(Chooser(), ::testing::UnorderedElementsAre(std::string(kA) + "  (ready)", std::string(kB) + "  (ready)"));
  EXPECT_EQ(host_.panelOpenings, 1) << "several recorders open the panel";

  host_.PickRecorder(IndexOf(kB));
  LogIn();
  ASSERT_THAT(Shown(), ElementsAre("Logged in."));
  EXPECT_EQ(host_.texts[IDC_CONNECTED], kB);
  EXPECT_THAT(host_.caption, ::testing::EndsWith(std::string(" - ") + kB));

  const std::string stateA = a.State();
  const std::string stateB = b->State();
  host_.Click(IDC_GET_INFO);
  host_.Type(IDC_DEVICE_ID, "7654321");
  host_.Type(IDC_USER_NAME, "B user");
  host_.Click(IDC_SET_INFO);
  EXPECT_THAT(Shown(), ElementsAre("Device information written."));
  EXPECT_NE(b->State(), stateB);
  EXPECT_THAT(b->State(), HasSubstr("7654321"));
  EXPECT_EQ(a.State(), stateA) << "A is untouched";

  // B goes away during the session: the next command notices.
  b.reset();
  for (int i = 0; i < 100 && adb_.Adb({"devices"}).output.find(kB) != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  host_.Click(IDC_GET_BATTERY);
  EXPECT_THAT(Shown(), ElementsAre(std::string("Recorder ") + kB +
                                   " was disconnected, so you are logged out. Reconnect it, then click Log in."));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_FALSE(host_.IsEnabled(IDC_GET_INFO));
  EXPECT_EQ(host_.texts[IDC_CONNECTED], "");
  EXPECT_THAT(Chooser(), ElementsAre(std::string(kA) + "  (ready)"));

  // B comes back (an adb server finds emulator ports when it starts).
  b = std::make_unique<SimDevice>(dir_, 5557);
  adb_.Kill();
  ASSERT_TRUE(adb_.WaitForDevice(kA));
  ASSERT_TRUE(adb_.WaitForDevice(kB));
  host_.Click(IDC_REFRESH_RECORDERS);
  ASSERT_EQ(Chooser().size(), 2u);
  EXPECT_EQ(host_.recorderSelection, IndexOf(kB)) << "the choice held while B was away";
  host_.ClearLog();
  LogIn();
  EXPECT_THAT(Shown(), ElementsAre("Logged in."));
  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(Shown(), ::testing::IsEmpty());
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "7654321");
  host_.Click(IDC_LOGOUT);
}

TEST_F(DorvaneAdbTest, ThePhotoReachesTheChosenRecorderAndNotTheOther) {
  SimDevice a(dir_, 5555);
  SimDevice b(dir_, 5557);
  ASSERT_TRUE(adb_.WaitForDevice(kA));
  ASSERT_TRUE(adb_.WaitForDevice(kB));
  ASSERT_TRUE(dlg_.OnInitDialog());
  host_.PickRecorder(IndexOf(kB));
  LogIn();
  ASSERT_THAT(Shown(), ElementsAre("Logged in."));

  const struct {
    int id;
    const char* text;
  } face[] = {{IDC_FACE_NAME, "Zhang San"},      {IDC_FACE_BIRTHDAY, "1990-01-02"},
              {IDC_FACE_ID_CARD, "110101199001020011"}, {IDC_FACE_NATIVE_PLACE, "Beijing"},
              {IDC_FACE_TELEPHONE, "13800000000"}, {IDC_FACE_ID_CARD_ADDR, "Street 1"},
              {IDC_FACE_LIVE_ADDR, "Street 2"},   {IDC_FACE_EDUCATION, "Bachelor"}};
  for (const auto& field : face) host_.Type(field.id, field.text);
  host_.Click(IDC_SEND_FACE_INFO);
  ASSERT_THAT(Shown(), ElementsAre(std::string("Face information sent to recorder ") + kB + "."));
  ASSERT_FALSE(dlg_.UploadDir().empty());

  const std::string photo = dir_.File("portrait 1.jpg");
  velkor::testing::WriteFile(photo, std::string(70000, 'p'));  // more than one chunk of adb's copy
  host_.fileChoices.push_back(photo);
  host_.Click(IDC_UPLOAD_PHOTO);
  EXPECT_THAT(Shown(), ElementsAre(std::string("Photo portrait 1.jpg uploaded to recorder ") + kB + "."));
  const std::vector<std::string> onB = b.FilesNamed("portrait 1.jpg");
  ASSERT_EQ(onB.size(), 1u);
  EXPECT_EQ(fs::file_size(onB[0]), 70000u);
  EXPECT_THAT(a.FilesNamed("portrait 1.jpg"), ::testing::IsEmpty());

  // A copy that adb refuses is reported in adb's words, not as a success.
  host_.fileChoices.push_back(dir_.File("no such photo.jpg"));
  host_.Click(IDC_UPLOAD_PHOTO);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_THAT(shown[0], ::testing::StartsWith("Photo no such photo.jpg was not uploaded: adb: error:"));
  host_.Click(IDC_LOGOUT);
}

TEST_F(DorvaneAdbTest, AnUnauthorizedRecorderIsNamedAsTheCause) {
  SimDevice device(dir_, 5555, {"--adb-unauthorized"});
  ASSERT_TRUE(WaitForState(kA, "unauthorized"));
  ASSERT_TRUE(dlg_.OnInitDialog());
  host_.ClearLog();
  EXPECT_THAT(Chooser(), ElementsAre(std::string(kA) + "  (not authorized)"));

  LogIn();
  EXPECT_THAT(Shown(), ElementsAre("The recorder has not authorized this computer: allow USB debugging on the "
                                   "recorder, then log in again."));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
}

}  // namespace
}  // namespace dorvane::testing
