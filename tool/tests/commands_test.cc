// SPDX-License-Identifier: Apache-2.0
// Login and the device-control commands, and the three command states.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Clicks the dialog's buttons against a fake host and a fake device library, then compares what
// was called, what was shown and which buttons are enabled. Start comes first in the tests, since
// it initialises the dialog and empties the recordings; LogIn or SetCommandState then brings the
// dialog to the wanted state. The button check compares two maps over the ids below: Enabled reads
// the host, Expected gives the wanted picture. The parameterised suite follows one command from a
// scripted library result to the final state, and the single tests cover order and edges.
const int kStateControls[] = {IDC_LOGIN,    IDC_LOGOUT,  IDC_TIME_SYNC,      IDC_STORAGE_MODE,
                              IDC_GET_INFO, IDC_SET_INFO, IDC_MODIFY_PASSWORD};

// Names all seven ids in each case, the disabled ones too, because the maps are compared whole: an
// id left out here would fail against Enabled even if its button were right. In storage mode
// logging out is the one command left.
std::map<int, bool> Expected(CommandState state) {
  switch (state) {
    case CommandState::LoggedOut:
      return {{IDC_LOGIN, true},     {IDC_LOGOUT, false},  {IDC_TIME_SYNC, false},      {IDC_STORAGE_MODE, false},
              {IDC_GET_INFO, false}, {IDC_SET_INFO, false}, {IDC_MODIFY_PASSWORD, false}};
    case CommandState::LoggedIn:
      return {{IDC_LOGIN, false},   {IDC_LOGOUT, true},  {IDC_TIME_SYNC, true},      {IDC_STORAGE_MODE, true},
              {IDC_GET_INFO, true}, {IDC_SET_INFO, true}, {IDC_MODIFY_PASSWORD, true}};
    case CommandState::StorageMode:
      return {{IDC_LOGIN, false},    {IDC_LOGOUT, true},   {IDC_TIME_SYNC, false},      {IDC_STORAGE_MODE, false},
              {IDC_GET_INFO, false}, {IDC_SET_INFO, false}, {IDC_MODIFY_PASSWORD, false}};
  }
  // Reached only by a value that is none of the three states. The empty map cannot equal the seven
  // entries of Enabled, so the comparison fails.
  return {};
}

std::map<int, bool> Enabled(const FakeHost& host) {
  std::map<int, bool> out;
  for (int id : kStateControls) out[id] = host.IsEnabled(id);
  return out;
}

using CommandStateTest = DialogTest;

TEST_F(CommandStateTest, EachStateEnablesItsSevenControlsAndTouchesNoOther) {
  Start();
  for (CommandState state : {CommandState::LoggedIn, CommandState::StorageMode, CommandState::LoggedOut}) {
    // Emptied for each state, so that the count below belongs to a single SetCommandState call.
    host_.log.clear();
    dlg_.SetCommandState(state);
    EXPECT_EQ(Enabled(host_), Expected(state));
    // Seven entries are wanted even where a button keeps its value: from LoggedIn to StorageMode,
    // Login stays disabled and Logout stays enabled, yet both are set again.
    EXPECT_EQ(host_.log.size(), 7u) << "only the seven controls change";
  }
  // The password box and the commands without a state stay enabled.
  for (int id : {IDC_PASSWORD, IDC_GET_ID_CODE, IDC_GET_RESOLUTION, IDC_GET_BATTERY, IDC_SEND_RAW,
                 IDC_SEND_FACE_INFO, IDC_UPLOAD_PHOTO}) {
    // Wants no entry at all, which is stricter than an entry that says enabled.
    EXPECT_EQ(host_.enabled.count(id), 0u) << id;
  }
}

using CommandTest = DialogTest;

TEST_F(CommandTest, AnEmptyPasswordBoxShowsOnlyPwdEmpty) {
  Start();
  // The state is set directly because LogIn would type a password, and the box has to stay empty
  // here.
  dlg_.SetCommandState(CommandState::LoggedIn);
  host_.texts[IDC_DEVICE_ID] = "1234567";  // so that the write gets as far as the password
  for (int id : {IDC_LOGIN, IDC_TIME_SYNC, IDC_STORAGE_MODE, IDC_GET_RESOLUTION, IDC_GET_BATTERY, IDC_GET_INFO,
                 IDC_SET_INFO}) {
    SCOPED_TRACE(id);
    // Filled again in each round because reading the record empties its boxes even without a
    // password. Otherwise the write, which comes after the read in this list, would report the
    // missing device id instead.
    host_.texts[IDC_DEVICE_ID] = "1234567";
    Forget();
    // The fake host delivers the click whether or not the button is enabled; Login is disabled in
    // this state and must still answer with the notice.
    host_.Click(id);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:pwd_empty"));
    EXPECT_THAT(lib_.calls, IsEmpty());
    EXPECT_EQ(Enabled(host_), Expected(CommandState::LoggedIn));
  }
}

// One row of the table below. The rows are filled by position, so a new field belongs at the end
// with a default, or all rows have to be changed.
struct OutcomeCase {
  const char* name;
  bool loggedIn;  // state before the command
  int button;
  // Sets the fake library's answers. It runs after the login, so a scripted failure meets the
  // command under test and not the preparation.
  std::function<void(FakeLibrary&)> script;
  const char* function;  // the library function called
  std::vector<std::string> boxes;
  CommandState stateAfter;
  // 0 means that no box is compared. With an id and no text, the box must be empty after the
  // command.
  int box = 0;  // a data box the command fills, and its text afterwards
  const char* boxText = "";
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in failures
// instead of the bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class CommandOutcomeTest : public DialogTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CommandOutcomeTest, ShowsItsResultAndSetsTheState) {
  const OutcomeCase& c = GetParam();
  Start();
  // LogIn ends with Forget, so its own library call is gone and calls[0] below is the call of the
  // tested command.
  if (c.loggedIn) LogIn("pass word");
  // Rows that start logged out need the password too. The blank in it shows that the text reaches
  // the library unchanged.
  host_.texts[IDC_PASSWORD] = "pass word";
  // Old contents make a box that was emptied differ from one that was never touched.
  host_.texts[IDC_BATTERY] = "old";
  host_.texts[IDC_RESOLUTION] = "old";
  c.script(lib_);

  host_.Click(c.button);

  // Fatal, because the next line takes the first element, which an empty list does not have.
  ASSERT_FALSE(lib_.calls.empty());
  EXPECT_EQ(lib_.calls[0].function, c.function);
  EXPECT_THAT(lib_.Functions(), ElementsAre(c.function)) << "one library call";
  // The id code can be read with an empty password box, so no password is compared for it.
  if (std::string(c.function) != "GetIDCode") {
    EXPECT_EQ(lib_.calls[0].password, "pass word");
  }
  EXPECT_EQ(host_.BoxTexts(), c.boxes);
  // Command notices carry no caption, unlike the notice about the length limits, whose caption is
  // "dorvane".
  for (const auto& box : host_.boxes) EXPECT_EQ(box.caption, "");
  EXPECT_EQ(Enabled(host_), Expected(c.stateAfter));
  if (c.box != 0) {
    EXPECT_EQ(host_.texts[c.box], c.boxText);
  }
}

// A failed command leaves the state as it was, while a successful login or change to storage mode
// moves it. Result codes show up in the text where the message is a template: sync {false, 6}
// gives "zh:sync_err 6", but init {false, 2} gives a plain "zh:wrong_pwd". The time in the
// ClockSet row is the start of the Unix epoch as read in UTC+8.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandOutcomeTest,
    ::testing::Values(
        OutcomeCase{"LoginSucceeds", false, IDC_LOGIN, [](FakeLibrary&) {}, "Init_Device", {"zh:login_successed"},
                    CommandState::LoggedIn},
        OutcomeCase{"LoginFailsWithoutTheCode", false, IDC_LOGIN,
                    [](FakeLibrary& l) { l.init = {false, 2}; }, "Init_Device", {"zh:wrong_pwd"},
                    CommandState::LoggedOut},
        OutcomeCase{"ClockSet", true, IDC_TIME_SYNC, [](FakeLibrary&) {}, "SyncDevTime",
                    {"zh:sync_suc\nzh:clock_set 1970-01-01 08:00:00"},
                    CommandState::LoggedIn},
        OutcomeCase{"ClockFails", true, IDC_TIME_SYNC, [](FakeLibrary& l) { l.sync = {false, 6}; }, "SyncDevTime",
                    {"zh:sync_err 6"}, CommandState::LoggedIn},
        OutcomeCase{"StorageMode", true, IDC_STORAGE_MODE, [](FakeLibrary&) {}, "SetMSDC", {"zh:msdc_suc"},
                    CommandState::StorageMode},
        OutcomeCase{"StorageModeFails", true, IDC_STORAGE_MODE, [](FakeLibrary& l) { l.msdc = {false, 8}; },
                    "SetMSDC", {"zh:msdc_err 8"}, CommandState::LoggedIn},
        OutcomeCase{"Resolution", true, IDC_GET_RESOLUTION, [](FakeLibrary&) {}, "ReadDeviceResolution", {},
                    CommandState::LoggedIn, IDC_RESOLUTION, "1920 x 1080"},
        // A value not read is not shown: the box is emptied, whatever the
        // library left in the out-variables.
        OutcomeCase{"ResolutionFailsAndClearsItsBox", true, IDC_GET_RESOLUTION,
                    [](FakeLibrary& l) {
                      l.resolution = {false, 2};
                      // If these values were shown, the box would read "0 x -1" instead of being
                      // empty.
                      l.width = 0;
                      l.height = -1;
                    },
                    "ReadDeviceResolution", {"zh:get_r 2"}, CommandState::LoggedIn, IDC_RESOLUTION, ""},
        OutcomeCase{"Battery", true, IDC_GET_BATTERY, [](FakeLibrary&) {}, "ReadDeviceBatteryDumpEnergy", {},
                    CommandState::LoggedIn, IDC_BATTERY, "85%"},
        OutcomeCase{"BatteryFailsAndClearsItsBox", true, IDC_GET_BATTERY,
                    [](FakeLibrary& l) { l.battery = {false, 2}; }, "ReadDeviceBatteryDumpEnergy", {"zh:get_b 2"},
                    CommandState::LoggedIn, IDC_BATTERY, ""},
        OutcomeCase{"IdCodeWithoutPasswordOrState", false, IDC_GET_ID_CODE, [](FakeLibrary&) {}, "GetIDCode", {},
                    CommandState::LoggedOut, IDC_ID_CODE, "ZFY-0001"},
        OutcomeCase{"IdCodeFailsWithTheFixedText", true, IDC_GET_ID_CODE,
                    [](FakeLibrary& l) { l.idCode = {false, 2}; }, "GetIDCode", {"get id Code error. retCode:2"},
                    CommandState::LoggedIn, IDC_ID_CODE, ""}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The log holds notices and button changes in one sequence, which is what makes their order
// testable. A box entry is "box:", the caption, a bar and the text; an enable entry ends in 0 for
// disabled.
TEST_F(CommandTest, LoginIsAnnouncedBeforeTheButtonsChange) {
  Start();
  host_.texts[IDC_PASSWORD] = "123456";
  host_.Click(IDC_LOGIN);
  ASSERT_GE(host_.log.size(), 2u);
  EXPECT_EQ(host_.log[0], "box:|zh:login_successed");
  EXPECT_EQ(host_.log[1], "enable:1001:0");
}

TEST_F(CommandTest, StorageModeChangesTheButtonsBeforeItIsAnnounced) {
  Start();
  LogIn();
  host_.Click(IDC_STORAGE_MODE);
  ASSERT_FALSE(host_.log.empty());
  EXPECT_EQ(host_.log.back(), "box:|zh:msdc_suc");
  // Seven button changes and one notice. As the notice is the last entry, all seven came before
  // it.
  EXPECT_EQ(host_.log.size(), 8u);
}

TEST_F(CommandTest, LogoutReleasesAndReturnsToLoggedOutFromAnyState) {
  Start();
  LogIn();
  // Storage mode is the state in which Logout is the one enabled button of the seven. Forget then
  // drops the SetMSDC call, so the list below starts with the logout.
  host_.Click(IDC_STORAGE_MODE);
  Forget();
  host_.Click(IDC_LOGOUT);
  EXPECT_THAT(lib_.Functions(), ElementsAre("Release_Device"));
  EXPECT_THAT(host_.boxes, IsEmpty());
  EXPECT_EQ(Enabled(host_), Expected(CommandState::LoggedOut));
}

TEST_F(CommandTest, AnIdCodeOfSixtyFourBytesWithoutItsZeroIsReadNoFurther) {
  Start();
  lib_.idCodeText = std::string(70, 'A');  // the fake copies at most 63 bytes; the buffer's last stays 0
  host_.Click(IDC_GET_ID_CODE);
  EXPECT_EQ(host_.texts[IDC_ID_CODE], std::string(63, 'A'));
}

TEST_F(CommandTest, UnknownIdsAreLeftToTheHost) {
  Start();
  // False tells the host that the dialog did not handle the event. The password box gives false
  // for edit changes too, having no length limit.
  EXPECT_FALSE(dlg_.OnClicked(1));
  EXPECT_FALSE(dlg_.OnClicked(2));
  EXPECT_FALSE(dlg_.OnClicked(IDC_MORE));
  EXPECT_FALSE(dlg_.OnEditChange(IDC_PASSWORD));
  EXPECT_FALSE(dlg_.OnSelChange(IDC_PASSWORD));
  EXPECT_THAT(lib_.calls, IsEmpty());
}

// The board opens with what the dialog holds at the click: its Config.ini,
// the language chosen now, and the password typed so far (logged in or not).
TEST_F(DialogTest, TheBoardOpensWithTheDialogsConfigLanguageAndPassword) {
  ConfigValues english;
  english.language = "2";
  Start(english);
  host_.SetItemText(IDC_PASSWORD, "654321");
  host_.Click(IDC_FLEET_BOARD);
  host_.SetComboSelection(IDC_LANGUAGE, 0);
  // The selection is zero-based and the language number starts at 1, so selection 0 becomes
  // language 1. The change takes effect before the second click, whose opening must differ from
  // the first.
  dlg_.OnSelChange(IDC_LANGUAGE);
  host_.Click(IDC_FLEET_BOARD);
  ASSERT_EQ(host_.boardOpenings.size(), 2u);
  EXPECT_EQ(host_.boardOpenings[0].configPath, ConfigPath());
  EXPECT_EQ(host_.boardOpenings[0].language, 2);
  EXPECT_EQ(host_.boardOpenings[0].password, "654321");
  EXPECT_EQ(host_.boardOpenings[1].language, 1);
  // Without the "zh:" prefix that the test texts carry, this label shows itself not to come from
  // the configuration's control texts.
  EXPECT_EQ(host_.texts[IDC_FLEET_BOARD], "总览...");
}

}  // namespace
}  // namespace dorvane::testing
