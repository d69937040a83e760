// SPDX-License-Identifier: Apache-2.0
// The dialog core through the real library (standard build) against
// recorder-sim on 127.0.0.1:8888, with the stand-in bridge tool beside this
// program in adb/adb (copying what is pushed). The texts are the delivered Config.ini's, in English.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tool/core/json_text.h"
#include "tool/core/library_api.h"
#include "base/clock_text.h"  // the library's: the text the recorder is set to
#include "dialog_fixture.h"
#include "running_host.h"
#include "tool/profile/simpleini_profile.h"
#include "sim_process.h"
#include "test_env.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the whole dialog against a simulated recorder: a test types and clicks through the host,
// the dialog calls the real library, and the answers come back as message boxes, control texts and
// files in the simulator's storage. Everything lives in one temporary directory, which serves as
// the program's folder and holds Config.ini, the bridge tool, its log and the storage. Each test
// must call StartSimAndDialog first, and most steps need a login after it. Shown() empties the
// record of boxes, so each expectation covers just the steps since the previous one.
class DorvaneSimTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, not of this list: the directory
  // first, then the paths inside it, then the environment variables, and last the host and the
  // dialog, which thus start with the environment already in place.
  DorvaneSimTest()
      : storage_(dir_.File("storage")),
        adbLog_(dir_.File("adb.log")),
        // The library hands names over in the locale's code page.
        locale_("LC_ALL", "C.UTF-8"),
        adbLogEnv_("FAKE_ADB_LOG", adbLog_),
        adbPushEnv_("FAKE_ADB_PUSH", "copy"),
        adbDevicesEnv_("FAKE_ADB_DEVICES", "List of devices attached\nFAKE0001\tdevice\n\n"),
        host_(dir_.path()),
        dlg_(host_, RealLibrary()) {
    // Host and dialog refer to each other; the dialog takes the host in its constructor, so the
    // way back can only be set here.
    host_.dialog = &dlg_;
    fs::copy_file(DORVANE_DELIVERED_CONFIG, dir_.File("Config.ini"));
    profile::WriteValue("language", "language", "2", dir_.File("Config.ini"));
    // The tool runs the stand-in adb beside it, as the library does.
    fs::create_directories(dir_.File("adb"));
    fs::create_symlink(velkor::testing::TestProgramDirectory() + "/adb/adb", dir_.File("adb/adb"));
  }

  // Runs before the members are destroyed, so the simulator and the host still exist while the
  // dialog shuts down.
  ~DorvaneSimTest() override { dlg_.OnDestroy(); }

  void StartSimAndDialog() {
    // The simulator is started before the dialog is initialised, with the password that the tests
    // log in with.
    sim_ = std::make_unique<velkor::testing::SimProcess>(std::vector<std::string>{
        "--port", "8888", "--password", "123456", "--storage", storage_, "--stats", stats_});
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(dlg_.OnInitDialog());
    host_.ClearLog();
  }

  void LogIn(const std::string& password) {
    // Type raises the change notice of the box, which writing to host_.texts directly does not.
    host_.Type(IDC_PASSWORD, password);
    host_.Click(IDC_LOGIN);
  }

  // The boxes shown since the last call.
  std::vector<std::string> Shown() {
    // Copied before ClearLog empties the record.
    std::vector<std::string> shown = host_.BoxTexts();
    host_.ClearLog();
    return shown;
  }

  TempDir dir_;
  const std::string storage_;
  const std::string adbLog_;
  const std::string stats_ = dir_.File("stats.json");
  velkor::testing::ScopedEnv locale_;
  velkor::testing::ScopedEnv adbLogEnv_;
  velkor::testing::ScopedEnv adbPushEnv_;
  velkor::testing::ScopedEnv adbDevicesEnv_;
  RunningHost host_;
  CDorvaneDlg dlg_;
  // Null until StartSimAndDialog; declared last, so it is destroyed before the dialog and the
  // host.
  std::unique_ptr<velkor::testing::SimProcess> sim_;
};

TEST_F(DorvaneSimTest, LoginReadWriteAndDeviceCommands) {
  StartSimAndDialog();

  // A refused login must leave the login button enabled, because the next step logs in again
  // without a restart.
  LogIn("000000");
  EXPECT_THAT(Shown(), ElementsAre("Login failed: the recorder did not accept the password. Check the password; if it is right, restart the recorder and try again."));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));

  LogIn("123456");
  EXPECT_THAT(Shown(), ElementsAre("Logged in."));
  EXPECT_FALSE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_TRUE(host_.IsEnabled(IDC_GET_INFO));

  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(Shown(), IsEmpty());
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "1234567");
  EXPECT_EQ(host_.texts[IDC_USER_NAME], "测试用户");
  EXPECT_EQ(host_.texts[IDC_UNIT_NAME], "模拟单位");
  EXPECT_EQ(host_.texts[IDC_BATTERY], "87%");
  EXPECT_EQ(host_.texts[IDC_RESOLUTION], "1920 x 1080");

  // Only these two boxes are edited; the others still hold what the read above delivered.
  host_.Type(IDC_USER_NAME, "张三");
  host_.Type(IDC_UNIT_NO, "310000000002");
  host_.Click(IDC_SET_INFO);
  EXPECT_THAT(Shown(), ElementsAre("Device information written."));
  host_.Click(IDC_GET_INFO);
  EXPECT_EQ(host_.texts[IDC_USER_NAME], "张三");
  EXPECT_EQ(host_.texts[IDC_UNIT_NO], "310000000002");

  host_.Click(IDC_GET_ID_CODE);
  EXPECT_EQ(host_.texts[IDC_ID_CODE], "ZFY-SIM-0001");
  // The recorder is set at some second between the two readings. If the clock goes from 100 to 101
  // during the click, the texts for both seconds are accepted.
  const long long before = static_cast<long long>(std::time(nullptr));
  host_.Click(IDC_TIME_SYNC);
  const long long after = static_cast<long long>(std::time(nullptr));
  host_.Click(IDC_STORAGE_MODE);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  // The time set, in the recorder's zone: the computer's clock at the call.
  std::vector<std::string> possible;
  for (long long t = before; t <= after; ++t) {
    possible.push_back("The recorder's clock is set.\nThe recorder's clock is set to " + velkor::ClockText(t) +
                       " (UTC+8).");
  }
  EXPECT_THAT(possible, ::testing::Contains(shown[0]));
  EXPECT_EQ(shown[1], "The recorder is now in U-disk mode.");
  // After the switch to U-disk mode logging out is still possible, while the device commands are
  // disabled.
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGOUT));
  EXPECT_FALSE(host_.IsEnabled(IDC_TIME_SYNC));

  host_.Click(IDC_LOGOUT);
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  host_.Click(IDC_GET_BATTERY);  // no connection any more
  EXPECT_THAT(Shown(), ElementsAre("Reading the battery level failed (code 2)."));
}

TEST_F(DorvaneSimTest, PasswordChange) {
  StartSimAndDialog();
  host_.texts[IDC_OLD_PASSWORD] = "123456";
  // The password is 65"43\21, with a quote and a backslash, the two characters that JSON text must
  // escape. An escaping mistake would store another password and make the last login of this test
  // fail.
  host_.texts[IDC_NEW_PASSWORD] = "65\"43\\21";
  host_.texts[IDC_CONFIRM_PASSWORD] = "65\"43\\21";
  host_.Click(IDC_MODIFY_PASSWORD);
  // Without a login the request is not sent at all, which has its own message, apart from the
  // recorder's refusal further down.
  EXPECT_THAT(Shown(), ElementsAre("Could not send the request. Please log in first."));

  LogIn("123456");
  Shown();
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_THAT(Shown(), ElementsAre("Password changed."));
  host_.Click(IDC_MODIFY_PASSWORD);  // the old password is no longer right
  EXPECT_THAT(Shown(), ElementsAre("The recorder refused the change. Check the old password."));

  host_.Click(IDC_LOGOUT);
  // A fresh login shows which password the recorder holds now: the old one is refused and the new
  // one accepted.
  LogIn("123456");
  EXPECT_THAT(Shown(), ElementsAre("Login failed: the recorder did not accept the password. Check the password; if it is right, restart the recorder and try again."));
  LogIn("65\"43\\21");
  EXPECT_THAT(Shown(), ElementsAre("Logged in."));
}

TEST_F(DorvaneSimTest, FaceInfoThenUploadLandsInTheRecordersStorage) {
  StartSimAndDialog();
  LogIn("123456");
  Shown();
  host_.texts[IDC_FACE_NAME] = "张三";
  host_.texts[IDC_FACE_BIRTHDAY] = "1990-01-02";
  host_.texts[IDC_FACE_ID_CARD] = "110101199001020011";
  host_.texts[IDC_FACE_NATIVE_PLACE] = "北京";
  host_.texts[IDC_FACE_TELEPHONE] = "13800000000";
  host_.texts[IDC_FACE_ID_CARD_ADDR] = "Street \"1\"";
  host_.texts[IDC_FACE_LIVE_ADDR] = "Street 2";
  host_.texts[IDC_FACE_EDUCATION] = "Bachelor";
  host_.checks[IDC_FACE_MARRIED] = CheckState::kChecked;
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(Shown(), ElementsAre("Face information sent to recorder FAKE0001."));
  // The face information must go first: it yields the person's folder, into which the photo is
  // then pushed.
  const std::string personDir = dlg_.UploadDir();
  ASSERT_FALSE(personDir.empty());
  // The dialog's path has its symbolic links resolved, so the storage path is resolved too before
  // the comparison.
  EXPECT_EQ(fs::path(personDir).parent_path(), fs::canonical(storage_));
  const auto received = ParseJson(velkor::testing::ReadFile(personDir + "/face_info.json"));
  ASSERT_TRUE(received && received->isObject());
  EXPECT_EQ((*received)["name"].asString(), "张三");
  EXPECT_EQ((*received)["IDCardAddr"].asString(), "Street \"1\"");
  EXPECT_EQ((*received)["isMarriage"].asInt(), 1);
  // The remark box was never filled; the member is still sent, as an empty string.
  EXPECT_EQ((*received)["remark"].asString(), "");

  // The folder and the file name both contain a space, so the log checked at the end shows whether
  // each path reached the tool as one argument.
  const std::string photo = dir_.File("my photos/face 1.jpg");
  fs::create_directories(dir_.File("my photos"));
  // Four bytes that are not valid UTF-8 and 18 of plain text make the 22 given.
  WriteFile(photo, std::string("\xFF\xD8\xFF\xE0 not really a jpeg", 22));
  host_.fileChoices.push_back(photo);
  host_.Click(IDC_UPLOAD_PHOTO);
  // Said once the copy has ended, which the tool waits for.
  EXPECT_THAT(Shown(), ElementsAre("Photo face 1.jpg uploaded to recorder FAKE0001."));
  const std::string landed = personDir + "/face 1.jpg";
  EXPECT_EQ(ReadFile(landed), ReadFile(photo));
  EXPECT_THAT(ReadFile(adbLog_),
              HasSubstr("[\"-s\",\"FAKE0001\",\"push\",\"" + photo + "\",\"" + landed + "\"]"));
}

TEST_F(DorvaneSimTest, RawConsoleShowsTheRecordersReply) {
  StartSimAndDialog();
  LogIn("123456");
  Shown();
  // The text goes out without a line end, so the simulator answers it after
  // a quiet moment; a heartbeat in that moment would join it. Send right
  // after one, with five seconds to the next.
  ASSERT_TRUE(velkor::testing::Eventually([&] { return velkor::testing::HeartbeatCount(stats_) >= 1; },
                                          std::chrono::seconds(8)));
  host_.texts[IDC_RAW_REQUEST] = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":7}";
  host_.Click(IDC_SEND_RAW);
  // The reply goes to its text box, not to a message box.
  EXPECT_THAT(Shown(), IsEmpty());
  const auto reply = ParseJson(host_.texts[IDC_RAW_REPLY]);
  ASSERT_TRUE(reply && reply->isObject()) << host_.texts[IDC_RAW_REPLY];
  EXPECT_EQ((*reply)["data"]["IDCode"].asString(), "ZFY-SIM-0001");
  // The sequence number of the request comes back, which ties this reply to it.
  EXPECT_EQ((*reply)["seq"].asInt(), 7);
}

}  // namespace
}  // namespace dorvane::testing
