// SPDX-License-Identifier: Apache-2.0
// The dialog with several recorders: the chooser, why a login fails, a
// recorder lost during a session, the activity log, and the sound forms of
// the password box, the boxes of values not read and the text encoding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "tool/core/activity_log.h"
#include "tool/core/recorders.h"
#include "tool/core/texts.h"
#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Builds the short form, serial, tab and state, as "adb devices" prints it. An empty list still
// yields the heading and a blank line: that is adb answering that nothing is attached, which the
// dialog treats differently from empty output, where nothing was learnt.
std::string AdbOutput(const std::vector<std::pair<std::string, std::string>>& devices) {
  std::string text = "List of devices attached\n";
  for (const auto& [serial, state] : devices) text += serial + "\t" + state + "\n";
  return text + "\n";
}

// "adb devices -l" as adb 29 writes it, each recorder with its transport id.
ProgramRun LongListing(const std::vector<std::tuple<std::string, std::string, int>>& devices,
                       const std::string& errorOutput = "") {
  std::string text = "List of devices attached\n";
  for (const auto& [serial, state, transport] : devices) {
    // Spaces separate the fields here, not the tab of the short form, so a parser must cope with
    // both. The transport id is what lets a test unplug and replug a recorder under the same
    // serial: 4 before and 5 after means a new connection.
    text += serial + "          " + state + " product:sim model:ZFY device:zfy transport_id:" +
            std::to_string(transport) + "\n";
  }
  // The exit code stays 0 even when errorOutput is given: text on standard error alone does not
  // make a listing a failure.
  return {RunOutcome::kExited, 0, text + "\n", errorOutput};
}

// What adb writes on standard error when the listing had to start its server.
constexpr char kServerStarted[] = "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";

// Two fakes describe the attached recorders, the library's own list and adb's answer, and Attach
// keeps them in step. Tests that need transport ids set host_.adbRun themselves and must then set
// lib_.connectResult too, since its default of 0 means a library without selection.
class RecorderTest : public DialogTest {
 protected:
  // A library that selects by serial, with these recorders attached.
  void Attach(const std::vector<std::pair<std::string, std::string>>& devices) {
    lib_.connectResult = 1;
    lib_.listed.clear();
    for (const auto& device : devices) lib_.listed.push_back(device.first);
    // This answer stands for every later run until it is replaced, except while host_.adbRuns
    // still holds answers. The dialog is not told of the change: it learns of it at its next
    // listing, through a refresh, a tick or a failing command.
    host_.adbRun = {RunOutcome::kExited, 0, AdbOutput(devices), ""};
  }
  void StartIn(int language) {
    ConfigValues values;
    values.language = std::to_string(language);
    Start(values);
  }
  std::vector<std::string> Connects() const {
    std::vector<std::string> serials;
    for (const auto& call : lib_.calls) {
      // For ZFY_Connect the recorded password field holds the serial, so this gives the serials
      // selected, in call order and with repeats.
      if (call.function == "ZFY_Connect") serials.push_back(call.password);
    }
    return serials;
  }
};

// --- Why a login fails --------------------------------------------------------

struct CauseCase {
  // The key is a message key without its language prefix: the test puts "zh:" or "en:" before it
  // to get the whole text of the expected box. The name becomes part of the test's name, so it
  // must be letters, digits or underscores and unique in the list.
  const char* name;
  std::function<void(FakeHost&, FakeLibrary&)> arrange;
  const char* key;
  bool tried;  // Init_Device was called
};

class LoginCauseTest : public RecorderTest, public ::testing::WithParamInterface<CauseCase> {};

// Both languages run on the same dialog and fakes, one start after the other. The expectations of
// one box and at most one Init_Device call hold in the second pass only because the start begins
// with an empty record.
TEST_P(LoginCauseTest, NamesItsCauseInEitherLanguage) {
  for (int language : {kLanguageChinese, kLanguageEnglish}) {
    SCOPED_TRACE(language);
    lib_.connectResult = 1;
    // The arrangement comes before the start, so the dialog's first listing already shows the
    // condition and the login meets it unchanged.
    GetParam().arrange(host_, lib_);
    StartIn(language);
    host_.Type(IDC_PASSWORD, "123456");
    host_.Click(IDC_LOGIN);
    const std::string prefix = language == kLanguageChinese ? "zh:" : "en:";
    // ElementsAre demands exactly this one box, so a general failure text before or after the
    // cause would fail the test.
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(prefix + GetParam().key));
    // A cause known from the listing must stop the login before the password is sent; the last two
    // causes can be told only after Init_Device has failed.
    EXPECT_EQ(lib_.CountOf("Init_Device"), GetParam().tried ? 1 : 0);
    EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
    EXPECT_EQ(dlg_.ConnectedSerial(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LoginCauseTest,
    ::testing::Values(
        CauseCase{"NoAdbProgram", [](FakeHost& h, FakeLibrary&) { h.adbRun = {RunOutcome::kNotStarted, -1, "", ""}; },
                  message::kNoAdb, false},
        CauseCase{"NoRecorderListed",
                  [](FakeHost& h, FakeLibrary&) { h.adbRun = {RunOutcome::kExited, 0, AdbOutput({}), ""}; },
                  message::kNoRecorder, false},
        CauseCase{"SeveralAndNoneChosen",
                  [](FakeHost& h, FakeLibrary& l) {
                    // Both recorders are ready and the test picks neither, so the missing choice
                    // is the one thing that can stop this login.
                    l.listed = {"A1", "B2"};
                    h.adbRun = {RunOutcome::kExited, 0, AdbOutput({{"A1", "device"}, {"B2", "device"}}), ""};
                  },
                  message::kChooseRecorder, false},
        CauseCase{"Unauthorized",
                  [](FakeHost& h, FakeLibrary&) {
                    h.adbRun = {RunOutcome::kExited, 0, AdbOutput({{"A1", "unauthorized"}}), ""};
                  },
                  message::kUnauthorized, false},
        CauseCase{"Offline",
                  [](FakeHost& h, FakeLibrary&) { h.adbRun = {RunOutcome::kExited, 0, AdbOutput({{"A1", "offline"}}), ""}; },
                  message::kOffline, false},
        CauseCase{"ListedButSilent",
                  [](FakeHost&, FakeLibrary& l) {
                    // Init_Device gives the same result here as in the refused case, false with
                    // code 2. The time it took decides: 20 ms more than kReplyWaitMs means that
                    // nobody answered.
                    l.init = {false, 2};
                    l.initDurationMs = kReplyWaitMs + 20;
                  },
                  message::kNoAnswer, true},
        CauseCase{"PasswordRefused",
                  [](FakeHost&, FakeLibrary& l) {
                    // A failure after 150 ms is taken as an answer, so the recorder was reached
                    // and it was the password that it turned down.
                    l.init = {false, 2};
                    l.initDurationMs = 150;
                  },
                  message::kWrongPassword, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingTest, ReadsTransportIdsAndWhetherAdbStartedItsServer) {
  // As adb 29 wrote it with two simulated recorders, one of them just found.
  const ProgramRun run{RunOutcome::kExited, 0,
                       "List of devices attached\n"
                       "emulator-5554          device product:sim model:ZFY device:zfy transport_id:1\n"
                       "emulator-5556          offline transport_id:2\n"
                       "\n",
                       kServerStarted};
  const Listing listing = ListingFrom(run);
  // An ASSERT, since the lines below index the vector and would read past its end if a recorder
  // were missing.
  ASSERT_EQ(listing.recorders.size(), 2u);
  EXPECT_EQ(listing.recorders[0].serial, "emulator-5554");
  EXPECT_EQ(listing.recorders[0].state, "device");
  EXPECT_EQ(listing.recorders[0].transportId, "1");
  EXPECT_EQ(listing.recorders[1].transportId, "2");
  // The listing itself looks the same whether or not the server was just started. This fact comes
  // from adb's standard error.
  EXPECT_TRUE(listing.serverStarted);
  EXPECT_TRUE(Unsettled(listing));
  // The short form has no transport ids; a warm server says nothing.
  const Listing plain = ListingFrom({RunOutcome::kExited, 0, AdbOutput({{"A1", "device"}}), ""});
  EXPECT_EQ(plain.recorders[0].transportId, "");
  EXPECT_FALSE(plain.serverStarted);
  EXPECT_FALSE(Unsettled(plain));
  // A listing that timed out counts as unsettled, so the start goes on asking rather than take it
  // as final.
  EXPECT_TRUE(Unsettled(ListingFrom({RunOutcome::kTimedOut, -1, "", ""})));
  // A crashed or failing adb learnt nothing: its empty output is no proof
  // that the recorders are gone.
  EXPECT_EQ(ListingFrom({RunOutcome::kExited, 139, "", ""}).result, ListingResult::kUnknown);
  // With exit code 1 the result is unknown, not an empty list. Taking it for an empty list would
  // log out a recorder that is still attached.
  EXPECT_EQ(ListingFrom({RunOutcome::kExited, 1, "", "adb: error: ...\n"}).result, ListingResult::kUnknown);
}

// Standard error goes before standard output, blank lines at the end are passed over, and the line
// found is trimmed at both ends. So "...not found\r\n\n" loses its carriage return too.
TEST(ListingTest, AdbsOwnWordsAreItsLastLine) {
  EXPECT_EQ(AdbWords({RunOutcome::kExited, 1, "ignored\n", "adb: error: device 'x' not found\r\n\n"}),
            "adb: error: device 'x' not found");
  // Nothing on standard error, so the last line of standard output is used: "  last words "
  // becomes "last words".
  EXPECT_EQ(AdbWords({RunOutcome::kExited, 1, "first\n  last words \n", ""}), "last words");
  // White space alone gives an empty text, so callers must be ready to have no words of adb to
  // show.
  EXPECT_EQ(AdbWords({RunOutcome::kExited, 1, "", " \n"}), "");
}

// The last argument of PlanLogin says whether the library can select a recorder. A plan without a
// stop lets the login go on, and its serial is the one to select.
TEST(PlanLoginTest, EarlyBuildWithoutSelection) {
  const Listing one{ListingResult::kListed, {{"A1", "device", ""}}};
  const Listing two{ListingResult::kListed, {{"A1", "device", ""}, {"B2", "device", ""}}};
  // No selection: one recorder is used by the plain adb lines, several fail.
  EXPECT_FALSE(PlanLogin(one, "", false).stop);
  // The serial stays empty although A1 is known, because this library has no way to be told which
  // recorder to use.
  EXPECT_EQ(PlanLogin(one, "", false).serial, "");
  // Naming A1 does not help with two recorders attached: without selection the choice cannot reach
  // the library, so the login stops.
  EXPECT_EQ(PlanLogin(two, "A1", false).stop, LoginCause::kChooseRecorder);
  // A listing that did not come in time decides nothing.
  EXPECT_FALSE(PlanLogin(Listing{ListingResult::kUnknown, {}}, "A1", true).stop);
  // The chosen one gone from the listing.
  EXPECT_EQ(PlanLogin(two, "C3", true).stop, LoginCause::kChosenGone);
  // adb's other states keep a recorder from a login too.
  EXPECT_EQ(PlanLogin(Listing{ListingResult::kListed, {{"A1", "authorizing", ""}}}, "", true).stop,
            LoginCause::kUnauthorized);
  // A state with no cause of its own, such as "recovery", is reported as offline, while
  // "authorizing" above counts as unauthorized.
  EXPECT_EQ(PlanLogin(Listing{ListingResult::kListed, {{"A1", "recovery", ""}}}, "", true).stop, LoginCause::kOffline);
}

// --- The chooser ----------------------------------------------------------------

TEST_F(RecorderTest, ChooserListsEachRecorderWithItsState) {
  Attach({{"A1", "device"}, {"B2", "unauthorized"}});
  Start();
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (device)", "B2  (unauthorized)"));
  // A1 is the only one ready, yet it is not taken: with two recorders listed the user has to
  // choose, whatever their states.
  EXPECT_EQ(host_.recorderSelection, -1);
  EXPECT_EQ(host_.panelOpenings, 1);
  EXPECT_THAT(host_.hiddenItems, IsEmpty());
}

TEST_F(RecorderTest, SeveralRecordersOpenThePanelOneIsChosenWithoutAsking) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  WriteConfig(ConfigValues());
  dlg_.OnInitDialog();
  EXPECT_EQ(host_.panelOpenings, 1);
  // Guards front() below, which is undefined on an empty vector.
  ASSERT_FALSE(host_.runs.empty());
  // An entry of runs starts with the program's path and then has its arguments. The start asks for
  // the long form with "-l", because the transport ids are found nowhere else.
  EXPECT_THAT(host_.runs.front(), ElementsAre(dir_.path() + "/adb/adb", "devices", "-l"));

  Attach({{"A1", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (device)"));
  // Once a single recorder is listed and nothing was chosen before, it becomes the selection by
  // itself.
  EXPECT_EQ(host_.recorderSelection, 0);
  // The count runs over the whole test, so 1 means that the refresh did not open the panel a
  // second time.
  EXPECT_EQ(host_.panelOpenings, 1);
}

TEST_F(RecorderTest, ChoosingSelectsTheRecorderBeforeTheLogin) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  Start();
  host_.PickRecorder(1);
  host_.Type(IDC_PASSWORD, "123456");
  host_.Click(IDC_LOGIN);
  // One ZFY_Connect comes from the pick and one from the login, which selects again right before
  // Init_Device. The order matters: Init_Device takes no serial and logs into whatever is
  // selected.
  EXPECT_THAT(lib_.Functions(), ElementsAre("ZFY_Connect", "ZFY_Connect", "Init_Device"));
  EXPECT_THAT(Connects(), ElementsAre("B2", "B2"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:login_successed"));
  EXPECT_EQ(host_.texts[IDC_CONNECTED], "B2");
  EXPECT_EQ(host_.caption, "zh:window - B2");

  host_.Click(IDC_LOGOUT);
  EXPECT_EQ(host_.texts[IDC_CONNECTED], "");
  EXPECT_EQ(host_.caption, "zh:window");
}

TEST_F(RecorderTest, ARefreshKeepsTheChoiceWhileItIsListed) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  Start();
  host_.PickRecorder(1);
  Attach({{"C3", "device"}, {"B2", "offline"}, {"A1", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  EXPECT_THAT(host_.recorderItems, ElementsAre("C3  (device)", "B2  (offline)", "A1  (device)"));
  // B2 has gone offline but is still listed, and that is enough to keep the choice. It is lost
  // from the list below, where B2 no longer appears and neither of the two others takes its place.
  EXPECT_EQ(host_.recorderSelection, 1);
  Attach({{"C3", "device"}, {"A1", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  EXPECT_EQ(host_.recorderSelection, -1);
}

TEST_F(RecorderTest, StatesAreNamedInTheLanguageShown) {
  Attach({{"A1", "device"}, {"B2", "offline"}});
  WriteConfig(ConfigValues());
  // The English texts leave out "state_offline" on purpose for the check below: a state without a
  // text is shown in adb's own word, here "offline".
  WriteFile(ConfigPath(), ReadFile(ConfigPath()) +
                              "\n[text_more]\nchinese={\"state_device\":\"就绪\",\"state_offline\":\"离线\"}\n"
                              "english={\"state_device\":\"ready\",\"refresh\":\"Refresh\"}\n");
  dlg_.OnInitDialog();
  // A recorder that is offline may come up within moments: the chooser
  // waits for it, at most kSettleLimitMs.
  EXPECT_THAT(host_.recorderItems, IsEmpty());
  host_.clockMs += kSettleLimitMs;
  // The tick does the work, not the clock: moving clockMs alone changes nothing until OnTimer
  // reads it. At the limit the chooser is filled although B2 is still offline.
  dlg_.OnTimer();
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (就绪)", "B2  (离线)"));
  host_.PickLanguage(1);
  // The items are written anew from the listing already held, so a change of language must reach
  // the chooser as well as the fixed labels.
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (ready)", "B2  (offline)"));
  EXPECT_EQ(host_.texts[IDC_REFRESH_RECORDERS], "Refresh");
}

TEST_F(RecorderTest, TheEarlyBuildHidesTheChooser) {
  lib_.connectResult = 0;
  lib_.listed = {"A1"};
  Start();
  // All three controls go together. A label or a refresh button without its list would offer a
  // choice that this library cannot carry out.
  for (int id : {IDC_RECORDER_LABEL, IDC_RECORDER, IDC_REFRESH_RECORDERS}) EXPECT_EQ(host_.hiddenItems.count(id), 1u);
  EXPECT_THAT(host_.recorderItems, IsEmpty());
  host_.Type(IDC_PASSWORD, "123456");
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(lib_.Functions(), ElementsAre("Init_Device")) << "nothing to select";
}

// --- A lost recorder ----------------------------------------------------------------

TEST_F(RecorderTest, ACommandFailingWithTheRecorderGoneLogsOutAndOneLoginBringsItBack) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  Start();
  host_.PickRecorder(0);
  LogIn();
  // Planted by hand so that the check for an empty box further down proves that the loss cleared
  // it.
  host_.texts[IDC_DEVICE_ID] = "1234567";
  // A1 disappears before the command, and the dialog does not know it yet. The failing sync makes
  // it ask adb again, and the absence of A1 turns the failure into a loss.
  Attach({{"B2", "device"}});
  lib_.sync = {false, 6};
  host_.Click(IDC_TIME_SYNC);
  // The loss replaces the sync's own message: one box, without the code 6.
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:lost A1"));
  // Release_Device is called even though the recorder is gone, so the library's side of the
  // session ends as well.
  EXPECT_THAT(lib_.Functions(), ElementsAre("SyncDevTime", "Release_Device"));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_FALSE(host_.IsEnabled(IDC_TIME_SYNC));
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "");
  EXPECT_EQ(host_.caption, "zh:window");
  EXPECT_THAT(host_.recorderItems, ElementsAre("B2  (device)")) << "the chooser is refreshed";
  EXPECT_EQ(host_.recorderSelection, -1) << "B2 is not taken in A1's place";

  // Back again: one click on the login, and the commands work.
  Attach({{"A1", "device"}, {"B2", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  // A1 is selected again without a pick, because the loss ended the session but not the user's
  // choice.
  EXPECT_EQ(host_.recorderSelection, 0);
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:back A1");
  LogIn();
  lib_.sync = {true, 5};
  host_.Click(IDC_TIME_SYNC);
  // The host's clock stands at 0 seconds UTC, and the time is shown at UTC+8, hence 08:00:00 on
  // the first day of 1970.
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:sync_suc\nzh:clock_set 1970-01-01 08:00:00"));
  EXPECT_EQ(dlg_.ConnectedSerial(), "A1");
}

TEST_F(RecorderTest, ACommandFailingWithTheRecorderStillThereKeepsTheSession) {
  Attach({{"A1", "device"}});
  Start();
  LogIn();
  lib_.battery = {false, 2};
  host_.Click(IDC_GET_BATTERY);
  // A1 is still listed as "device", so the failure is the command's own and is shown with its
  // code, 2.
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:get_b 2"));
  EXPECT_FALSE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_EQ(lib_.CountOf("Release_Device"), 0);
}

TEST_F(RecorderTest, ARecorderGoneDuringTheInformationReadStopsTheRead) {
  Attach({{"A1", "device"}});
  Start();
  LogIn();
  // The recorder is still listed, but as offline. For a session that is as good as gone: a state
  // other than "device" after a failed command ends it.
  host_.adbRun = {RunOutcome::kExited, 0, AdbOutput({{"A1", "offline"}}), ""};
  lib_.battery = {false, 2};
  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:lost A1"));
  // The battery read comes before the resolution. Its failure must end the whole read, or the user
  // would get further messages about a recorder that is no longer there.
  EXPECT_EQ(lib_.CountOf("ReadDeviceResolution"), 0);
}

// --- The activity log ------------------------------------------------------------------

TEST_F(RecorderTest, TheLogHoldsEachCommandAndNoPassword) {
  // Both passwords begin with "Pw-", so the search for that prefix below also finds one that was
  // cut short or partly masked.
  const std::string password = "Pw-Login-731";
  const std::string newPassword = "Pw-New-555";
  host_.dataDir = dir_.File("data/Dorvane");
  Attach({{"A1", "device"}});
  Start();
  LogIn(password);
  host_.Click(IDC_TIME_SYNC);
  host_.Type(IDC_OLD_PASSWORD, password);
  host_.Type(IDC_NEW_PASSWORD, newPassword);
  host_.Type(IDC_CONFIRM_PASSWORD, newPassword);
  // Replies must be queued before the click that consumes them, as RecvMsg takes them in turn and
  // an empty queue means no reply.
  lib_.replies.push_back(std::string("{\"errCode\":200}"));
  host_.Click(IDC_MODIFY_PASSWORD);
  // The password stands in the request under "password" and in the reply under "pwd". A raw
  // exchange is text of the user's own making, so neither direction may bring it into the log.
  host_.Type(IDC_RAW_REQUEST, "{\"data\":{\"password\":\"" + newPassword + "\"},\"method\":\"IDCode\"}");
  lib_.replies.push_back(std::string("{\"errCode\":200,\"data\":{\"pwd\":\"" + newPassword + "\"}}"));
  host_.Click(IDC_SEND_RAW);
  lib_.init = {false, 2};
  host_.Click(IDC_LOGOUT);
  LogIn(password);

  const std::string file = ReadFile(dir_.File("data/Dorvane/dorvane.log"));
  // The file and the pane are checked alike, since either one could show a password that the other
  // hides.
  for (const std::string& text : {file, host_.texts[IDC_LOG]}) {
    EXPECT_THAT(text, HasSubstr("zh:login_ok A1"));
    EXPECT_THAT(text, HasSubstr("zh:done zh:clock 1970-01-01 08:00:00"));
    EXPECT_THAT(text, HasSubstr("zh:done zh:password"));
    EXPECT_THAT(text, HasSubstr("zh:done zh:raw "));
    EXPECT_THAT(text, HasSubstr("zh:logout A1"));
    EXPECT_THAT(text, HasSubstr("zh:login_failed A1 zh:wrong_pwd"));
    for (const std::string& secret : {password, newPassword, std::string("Pw-")}) {
      EXPECT_THAT(text, Not(HasSubstr(secret)));
    }
  }
  // Most recent last, one line each.
  EXPECT_THAT(host_.texts[IDC_LOG].substr(host_.texts[IDC_LOG].rfind('\n') + 1), HasSubstr("zh:login_failed A1"));
  // The user is told where the file is.
  EXPECT_EQ(host_.toolTips[IDC_LOG], "zh:log_file " + dir_.File("data/Dorvane/dorvane.log"));
  host_.PickLanguage(1);
  // The tool tip is a text like any other and follows the language, while the path in it stays the
  // same.
  EXPECT_EQ(host_.toolTips[IDC_LOG], "en:log_file " + dir_.File("data/Dorvane/dorvane.log"));
}

TEST_F(RecorderTest, AWriteNamesTheFieldsItWrote) {
  Attach({{"A1", "device"}});
  Start();
  LogIn();
  host_.Type(IDC_DEVICE_ID, "ZFY0007");
  host_.Type(IDC_USER_NAME, "Li Lei");
  host_.Type(IDC_USER_NO, "000123");
  host_.Type(IDC_UNIT_NAME, "North");
  host_.Type(IDC_UNIT_NO, "U-9");
  host_.Click(IDC_SET_INFO);
  // Labels and values run together because the label texts used here end without a separator. The
  // values are kept as typed, so "000123" does not lose its zeros.
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:done zh:set_info zh:dev_idZFY0007, zh:user_nameLi Lei, "
                                              "zh:user_no000123, zh:unit_nameNorth, zh:unit_noU-9"));
}

TEST(ActivityLogTest, RotatesAtItsLimit) {
  TempDir dir;
  const std::string file = dir.File(kLogFileName);
  // The file has 10 bytes left before the limit, and the text added next is 21 characters long
  // even without a time stamp, so the log must rotate first.
  WriteFile(file, std::string(kLogFileLimit - 10, 'x'));
  ActivityLog log(dir.path(), '/', "\n");
  log.Add("first after the limit");
  // The old file is moved whole to ".1": its size is unchanged, so the new line was not added to
  // it before the move.
  EXPECT_EQ(std::filesystem::file_size(file + ".1"), kLogFileLimit - 10);
  EXPECT_THAT(ReadFile(file), HasSubstr("first after the limit"));
  EXPECT_LT(std::filesystem::file_size(file), 100u);
  log.Add("second");
  EXPECT_THAT(ReadFile(file), HasSubstr("second"));
}

TEST(ActivityLogTest, ThePaneKeepsTheLatestLines) {
  ActivityLog log("", '/', "\r\n");
  // The last line is number 204, so the pane holds 200 lines and the first five, 0 to 4, have
  // dropped out.
  for (std::size_t i = 0; i < kLogPaneLines + 5; ++i) log.Add("line " + std::to_string(i));
  const std::string pane = log.PaneText();
  EXPECT_THAT(pane, Not(HasSubstr("line 4\r\n")));
  EXPECT_THAT(pane, HasSubstr("line 5\r\n"));
  // The pane ends with the last line's text and no line break after it.
  EXPECT_EQ(pane.substr(pane.size() - 8), "line 204");
  EXPECT_EQ(log.FilePath(), "");
}

// --- Sound forms ---------------------------------------------------------------------------

TEST_F(RecorderTest, AnAcceptedPasswordChangeUpdatesTheLoginBox) {
  Start();
  LogIn("old-one");
  host_.Type(IDC_OLD_PASSWORD, "old-one");
  host_.Type(IDC_NEW_PASSWORD, "new-one");
  host_.Type(IDC_CONFIRM_PASSWORD, "new-one");
  lib_.replies.push_back(std::string("{\"errCode\":200}"));
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_EQ(host_.texts[IDC_PASSWORD], "new-one");
  host_.Click(IDC_TIME_SYNC);
  // The commands carry the password with each call, so one sent after the change must already use
  // the new one. Had the login box kept "old-one", the session would look alive while its commands
  // were refused.
  EXPECT_EQ(lib_.calls.back().password, "new-one");

  lib_.replies.push_back(std::string("{\"errCode\":500}"));
  host_.Type(IDC_OLD_PASSWORD, "new-one");
  host_.Type(IDC_NEW_PASSWORD, "third");
  host_.Type(IDC_CONFIRM_PASSWORD, "third");
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_EQ(host_.texts[IDC_PASSWORD], "new-one") << "a refused change keeps the box";
}

TEST_F(RecorderTest, LogoutClearsTheValuesRead) {
  Start();
  LogIn();
  host_.Click(IDC_GET_INFO);
  host_.Click(IDC_GET_ID_CODE);
  // Makes sure that there was a value to clear; otherwise the empty boxes below would prove
  // nothing.
  ASSERT_EQ(host_.texts[IDC_BATTERY], "85%");
  host_.Click(IDC_LOGOUT);
  for (int id : {IDC_DEVICE_ID, IDC_UNIT_NAME, IDC_UNIT_NO, IDC_USER_NAME, IDC_USER_NO, IDC_RESOLUTION, IDC_BATTERY,
                 IDC_ID_CODE}) {
    EXPECT_EQ(host_.texts[id], "") << id;
  }
}

TEST_F(RecorderTest, TheToolsOwnRequestsCarryUtf8FromCodePage936) {
  host_.codePage = CodePage::kGbk;
  Start();
  LogIn();
  host_.Type(IDC_OLD_PASSWORD, "\xD5\xC5");
  host_.Type(IDC_NEW_PASSWORD, "\xC8\xFD");
  host_.Type(IDC_CONFIRM_PASSWORD, "\xC8\xFD");
  host_.Click(IDC_MODIFY_PASSWORD);
  ASSERT_EQ(lib_.sent.size(), 1u);
  // The whole request is compared, with the order of its members and the closing "\r\n". The two
  // GBK bytes D5 C5 from the box leave as the three UTF-8 bytes E5 BC A0.
  EXPECT_EQ(lib_.sent[0],
            "{\"data\":{\"newpwd\":\"\xE4\xB8\x89\",\"oldpwd\":\"\xE5\xBC\xA0\"},\"method\":\"updatepwd\","
            "\"request\":true,\"seq\":22140}\r\n");

  for (int id : {IDC_FACE_BIRTHDAY, IDC_FACE_ID_CARD, IDC_FACE_NATIVE_PLACE, IDC_FACE_TELEPHONE,
                 IDC_FACE_ID_CARD_ADDR, IDC_FACE_LIVE_ADDR, IDC_FACE_EDUCATION}) {
    // Plain ASCII is the same in both encodings, so the name and the sex set below are what tests
    // the conversion.
    host_.texts[id] = "x";
  }
  host_.texts[IDC_FACE_NAME] = "\xD5\xC5\xC8\xFD";
  host_.texts[IDC_FACE_SEX] = "\xC4\xD0";
  host_.Click(IDC_SEND_FACE_INFO);
  ASSERT_EQ(lib_.sent.size(), 2u);
  // The conversion is applied to each text of the request, not just to the passwords: four GBK
  // bytes of the name become six in UTF-8.
  EXPECT_THAT(lib_.sent[1], HasSubstr("\"name\":\"\xE5\xBC\xA0\xE4\xB8\x89\",\"sex\":\"\xE7\x94\xB7\""));
}

// --- The user's choice ------------------------------------------------------------

TEST_F(RecorderTest, TheChoiceIsKeptAcrossRefreshesAndNeverMovesToAnotherRecorder) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  Start();
  host_.PickRecorder(1);
  // B2 gone: nothing is chosen in the list, and the login says why rather
  // than going to A1, the only one left.
  Attach({{"A1", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (device)"));
  // One recorder alone is normally taken without asking, but a choice made earlier goes before
  // that rule. Otherwise a login meant for B2 would reach A1.
  EXPECT_EQ(host_.recorderSelection, -1);
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:chosen_gone B2");
  Forget();
  host_.Type(IDC_PASSWORD, "123456");
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:chosen_gone B2"));
  EXPECT_EQ(lib_.CountOf("Init_Device"), 0);
  EXPECT_THAT(Connects(), IsEmpty());
  // Back: chosen again, without asking.
  Attach({{"B2", "device"}, {"A1", "device"}});
  host_.Click(IDC_REFRESH_RECORDERS);
  // B2 was at index 1 when it was picked and is at 0 now, so the choice is remembered by serial
  // and not by position.
  EXPECT_EQ(host_.recorderSelection, 0);
  Forget();
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(Connects(), ElementsAre("B2"));
  EXPECT_EQ(dlg_.ConnectedSerial(), "B2");
}

TEST_F(RecorderTest, ChoosingAnotherRecorderEndsTheSessionAndClearsWhatWasShown) {
  Attach({{"A1", "device"}, {"B2", "device"}});
  Start();
  host_.PickRecorder(0);
  LogIn();
  host_.Click(IDC_GET_INFO);
  host_.Click(IDC_GET_ID_CODE);
  host_.Type(IDC_FACE_NAME, "Zhang San");
  host_.texts[IDC_RAW_REPLY] = "{\"errCode\":200}";
  host_.texts[IDC_STATUS] = "something of A1";
  ASSERT_EQ(host_.texts[IDC_BATTERY], "85%");
  Forget();
  host_.PickRecorder(1);
  // The old session is released before the new recorder is selected. In the other order the
  // release would go to B2, and A1 would stay logged in.
  EXPECT_THAT(lib_.Functions(), ElementsAre("Release_Device", "ZFY_Connect"));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_EQ(dlg_.ConnectedSerial(), "");
  for (int id : {IDC_DEVICE_ID, IDC_UNIT_NAME, IDC_UNIT_NO, IDC_USER_NAME, IDC_USER_NO, IDC_RESOLUTION, IDC_BATTERY,
                 IDC_ID_CODE, IDC_FACE_NAME, IDC_RAW_REPLY, IDC_STATUS}) {
    // Beyond what a logout clears, the face form, the raw reply and the status line go too, so
    // nothing of A1 can be taken for B2's.
    EXPECT_EQ(host_.texts[id], "") << id;
  }
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:logout A1"));
}

TEST_F(RecorderTest, ThePhotoGoesToTheRecorderLoggedIntoByItsSerial) {
  // With two recorders, adb must be told which one, or it refuses with
  // "more than one device/emulator".
  Attach({{"A1", "device"}, {"B-2", "device"}});
  Start();
  host_.PickRecorder(1);
  LogIn();
  for (int id : {IDC_FACE_NAME, IDC_FACE_BIRTHDAY, IDC_FACE_ID_CARD, IDC_FACE_NATIVE_PLACE, IDC_FACE_TELEPHONE,
                 IDC_FACE_ID_CARD_ADDR, IDC_FACE_LIVE_ADDR, IDC_FACE_EDUCATION}) {
    host_.texts[id] = "x";
  }
  lib_.replies.push_back(std::string("{\"errCode\":200,\"data\":{\"absolute\":\"/sdcard/face/1\"}}"));
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:face_sent B-2"));
  // Drops the listings that the start and the login ran, so the upload is the only program
  // counted.
  host_.runs.clear();
  // The file dialog takes its answers from this queue, and an empty queue means that the user
  // cancelled.
  host_.fileChoices.push_back(std::string("/tmp/a.jpg"));
  host_.Click(IDC_UPLOAD_PHOTO);
  ASSERT_EQ(host_.runs.size(), 1u);
  // The target is the directory from the recorder's reply plus the file's own name,
  // "/sdcard/face/1" and "a.jpg". The "-s" option has to stand before "push", where adb reads its
  // global options.
  EXPECT_THAT(host_.runs[0], ElementsAre(dir_.path() + "/adb/adb", "-s", "B-2", "push", "/tmp/a.jpg",
                                         "/sdcard/face/1/a.jpg"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:face_sent B-2", "zh:upload_done a.jpg B-2"));
  // Logging out forgets the directory the recorder named.
  host_.Click(IDC_LOGOUT);
  EXPECT_EQ(dlg_.UploadDir(), "");
}

// --- Watching adb's listing ----------------------------------------------------------

TEST_F(RecorderTest, ALostRecorderIsNoticedWhileIdleAndOneClickLogsBackIn) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 2}});
  Start();
  // Once the first listing has settled, the timer stays on at the watch period, session or not.
  EXPECT_EQ(host_.timerPeriod, kWatchPeriodMs);
  host_.PickRecorder(1);
  LogIn();
  // Pulled: the next tick logs out, says so on the status line (no modal
  // box pops up on its own) and in the log.
  host_.adbRun = LongListing({{"A1", "device", 1}});
  dlg_.OnTimer();
  EXPECT_THAT(lib_.Functions(), ElementsAre("Release_Device"));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_FALSE(host_.IsEnabled(IDC_TIME_SYNC));
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:lost B2");
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:lost B2"));
  EXPECT_EQ(host_.caption, "zh:window");
  EXPECT_THAT(host_.boxes, IsEmpty());
  EXPECT_EQ(host_.recorderSelection, -1);
  // Back: chosen again, and one click logs into it.
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 3}});
  dlg_.OnTimer();
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:back B2");
  // B2 is selected again although its transport id went from 2 to 3: the choice goes by serial,
  // while a session also depends on the transport.
  EXPECT_EQ(host_.recorderSelection, 1);
  Forget();
  host_.Click(IDC_LOGIN);
  // The return does not log in by itself. It restores the selection, and the user's click selects
  // B2 in the library again.
  EXPECT_THAT(Connects(), ElementsAre("B2"));
  EXPECT_EQ(dlg_.ConnectedSerial(), "B2");
}

TEST_F(RecorderTest, ARecorderPluggedInAgainBetweenTwoTicksIsLoggedOut) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 4}});
  Start();
  LogIn();
  dlg_.OnTimer();
  EXPECT_EQ(dlg_.ConnectedSerial(), "A1") << "the same transport: still there";
  // Same serial, new transport: its forwarding and connection are gone.
  host_.adbRun = LongListing({{"A1", "device", 5}});
  dlg_.OnTimer();
  EXPECT_EQ(dlg_.ConnectedSerial(), "");
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:back A1") << "lost and, being listed, back at once";
  // One tick passes through both the loss and the return. The status line keeps just the latter,
  // so the log is where the loss can still be seen.
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:lost A1"));
}

TEST_F(RecorderTest, AnAdbThatDoesNotAnswerProvesNothingAndIsAskedLessOften) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 1}});
  Start();
  LogIn();
  // Four ways for adb to say nothing: too slow, not started, failed, and crashed with no output.
  // The last looks most like an empty listing and differs by its exit code.
  const ProgramRun silent[] = {
      {RunOutcome::kTimedOut, -1, "", ""},
      {RunOutcome::kNotStarted, -1, "", ""},
      {RunOutcome::kExited, 1, "", "adb: error: failed to check server version\n"},
      {RunOutcome::kExited, 139, "", ""},  // crashed
  };
  for (const ProgramRun& run : silent) {
    host_.adbRun = run;
    dlg_.OnTimer();
    // The session is never renewed within the loop, so a logout caused by one of these answers
    // would also show in the passes after it.
    EXPECT_EQ(dlg_.ConnectedSerial(), "A1");
    EXPECT_EQ(host_.timerPeriod, kQuietWatchPeriodMs);
  }
  host_.adbRun = LongListing({{"A1", "device", 1}});
  dlg_.OnTimer();
  // One good answer is enough to return to the normal period.
  EXPECT_EQ(host_.timerPeriod, kWatchPeriodMs);
  EXPECT_EQ(dlg_.ConnectedSerial(), "A1");
}

TEST_F(RecorderTest, TheEarlyBuildWatchesTheRecorderItLoggedInto) {
  // The library selects nothing there, but the tool knows which recorder it
  // logged into: another one in its place, or the same one plugged in
  // again, ends the session.
  const struct {
    const char* name;
    ProgramRun after;
  } cases[] = {
      {"swapped", LongListing({{"B2", "device", 2}})},
      {"plugged in again", LongListing({{"A1", "device", 7}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.connectResult = 0;
    host_.adbRun = LongListing({{"A1", "device", 1}});
    Start();
    LogIn();
    // ZFY_Connect selected nothing, so the serial comes from adb's listing at the login. The
    // comparison of serial and transport that follows depends on it.
    ASSERT_EQ(dlg_.ConnectedSerial(), "A1");
    host_.adbRun = c.after;
    dlg_.OnTimer();
    EXPECT_EQ(dlg_.ConnectedSerial(), "");
    EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
    EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:lost A1"));
  }
}

TEST_F(RecorderTest, TheStatusLineTakesBackWhatNoLongerHolds) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 2}});
  Start();
  host_.PickRecorder(1);
  host_.adbRun = LongListing({{"A1", "device", 1}});
  dlg_.OnTimer();
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:chosen_gone B2");
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 3}});
  dlg_.OnTimer();
  // The line is emptied rather than set to "zh:back B2", because no session was lost here, only a
  // selection.
  EXPECT_EQ(host_.texts[IDC_STATUS], "") << "B2 is there again";

  // Logged in, B2 goes and a refresh takes that listing before any tick:
  // the tick still logs out, and B2's return is still told.
  LogIn();
  host_.adbRun = LongListing({{"A1", "device", 1}});
  // The refresh uses up the change: the next tick sees the same listing as the refresh did. The
  // watch must therefore compare with the recorder logged into, not with the previous listing, to
  // notice the loss.
  host_.Click(IDC_REFRESH_RECORDERS);
  dlg_.OnTimer();
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:lost B2");
  dlg_.OnTimer();
  // A further tick with nothing new leaves the message standing, and with it the memory that B2
  // was lost, which its return needs.
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:lost B2");
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 4}});
  dlg_.OnTimer();
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:back B2");
}

TEST_F(RecorderTest, ARecorderInUdiskModeLeavesAdbWithoutBeingLost) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 1}});
  Start();
  LogIn();
  host_.Click(IDC_STORAGE_MODE);
  // The switch of storage mode takes the recorder out of adb's list. The dialog has to remember
  // that it asked for this, since the listing alone looks the same as a pulled cable.
  host_.adbRun = LongListing({});
  dlg_.OnTimer();
  EXPECT_EQ(dlg_.ConnectedSerial(), "");
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:chosen_gone A1") << "not connected, which is so; not lost";
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:logout A1"));
  EXPECT_THAT(host_.texts[IDC_LOG], Not(HasSubstr("zh:lost")));
}

TEST_F(RecorderTest, WithoutAnAnswerFromAdbTheStartSaysWhyNotHowMany) {
  const struct {
    const char* name;
    ProgramRun run;
    const char* status;
  } cases[] = {
      {"no adb", {RunOutcome::kNotStarted, -1, "", ""}, "zh:no_adb"},
      {"no answer", {RunOutcome::kTimedOut, -1, "", ""}, "zh:adb_too_long 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.connectResult = 1;
    host_.adbRun = c.run;
    WriteConfig(ConfigValues());
    dlg_.OnInitDialog();
    host_.clockMs += kSettleLimitMs;
    dlg_.OnTimer();
    EXPECT_EQ(host_.texts[IDC_STATUS], c.status);
    // A "listed" entry would claim a number of recorders, and without an answer from adb there is
    // none to give.
    EXPECT_THAT(host_.texts[IDC_LOG], Not(HasSubstr("zh:listed")));
  }
}

TEST_F(RecorderTest, ATickDuringACommandsModalBoxWaitsForTheNext) {
  lib_.connectResult = 1;
  host_.adbRun = LongListing({{"A1", "device", 1}});
  Start();
  // The login's success box runs its own event loop, in which the host's
  // timer still fires: that tick must not run in the middle of the login.
  std::size_t runsDuringTheBox = 0;
  host_.onBox = [&] {
    // The empty listing is the bait: if the tick inside the box did its work, it would find A1
    // gone and log out in the middle of the login.
    host_.adbRun = LongListing({});
    const std::size_t before = host_.runs.size();
    dlg_.OnTimer();
    runsDuringTheBox = host_.runs.size() - before;
  };
  LogIn();
  // The function holds references to locals of this test and would run at any later box, so it is
  // taken away before the checks.
  host_.onBox = nullptr;
  EXPECT_EQ(runsDuringTheBox, 0u);
  EXPECT_EQ(dlg_.ConnectedSerial(), "A1");
  dlg_.OnTimer();
  // The listing is still the empty one set during the box, so the tick that was skipped lost
  // nothing but time.
  EXPECT_EQ(dlg_.ConnectedSerial(), "") << "the next tick does its work";
}

TEST_F(RecorderTest, AColdAdbIsGivenTimeToFindEveryRecorder) {
  lib_.connectResult = 1;
  WriteConfig(ConfigValues());
  // The first listing started adb's server, which finds its recorders one
  // by one: A1 at once, B2 a moment later, first offline.
  host_.adbRuns = {LongListing({{"A1", "device", 1}}, kServerStarted)};
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "offline", 2}});
  dlg_.OnInitDialog();
  EXPECT_EQ(host_.texts[IDC_STATUS], "zh:adb_wait");
  EXPECT_EQ(host_.timerPeriod, kSettlePeriodMs);
  EXPECT_THAT(host_.recorderItems, IsEmpty());
  // These listings are all alike and come from a warm server, yet the wait goes on: a recorder
  // that is offline keeps a listing unsettled, however long it holds still.
  for (int tick = 0; tick < 3; ++tick) {
    host_.clockMs += kSettlePeriodMs;
    dlg_.OnTimer();
  }
  EXPECT_THAT(host_.recorderItems, IsEmpty()) << "B2 is still offline";
  host_.adbRun = LongListing({{"A1", "device", 1}, {"B2", "device", 2}});
  // The first tick of this loop is the one that sees B2 ready, and stillness counts from there.
  // When the loop ends, less than kSettleStillMs has passed since that tick, and the one period
  // added below completes it.
  for (long long waited = 0; waited < kSettleStillMs; waited += kSettlePeriodMs) {
    host_.clockMs += kSettlePeriodMs;
    dlg_.OnTimer();
  }
  EXPECT_THAT(host_.recorderItems, IsEmpty()) << "not before it has held still";
  host_.clockMs += kSettlePeriodMs;
  dlg_.OnTimer();
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (device)", "B2  (device)"));
  EXPECT_EQ(host_.panelOpenings, 1) << "the chooser is shown";
  // The message about waiting for adb is taken back once the wait is over.
  EXPECT_EQ(host_.texts[IDC_STATUS], "");
  EXPECT_EQ(host_.timerPeriod, kWatchPeriodMs);
}

TEST_F(RecorderTest, TheWaitForAdbIsBounded) {
  lib_.connectResult = 1;
  WriteConfig(ConfigValues());
  host_.adbRun = LongListing({{"A1", "offline", 1}});
  dlg_.OnInitDialog();
  // One millisecond before the limit the dialog still waits; at the limit itself it stops. The
  // bound is needed because a recorder that stays offline would never let the listing settle.
  host_.clockMs += kSettleLimitMs - 1;
  dlg_.OnTimer();
  EXPECT_THAT(host_.recorderItems, IsEmpty());
  host_.clockMs += 1;
  dlg_.OnTimer();
  // What adb reports at the limit is shown as it is, offline state included, so the user sees why
  // a login will not work.
  EXPECT_THAT(host_.recorderItems, ElementsAre("A1  (offline)"));
  EXPECT_EQ(host_.timerPeriod, kWatchPeriodMs);
}

TEST_F(RecorderTest, AFailedLoginNamesItsCause) {
  // A quick failure with the recorder still there is its refusal of the
  // password; one with the recorder gone on the way is said as such.
  const struct {
    const char* name;
    ProgramRun after;
    long long durationMs;
    const char* box;
  } cases[] = {
      {"refused", LongListing({{"A1", "device", 1}}), 40, "zh:wrong_pwd"},
      {"silent", LongListing({{"A1", "device", 1}}), kReplyWaitMs, "zh:no_answer"},
      {"pulled", LongListing({}), 40, "zh:no_device"},
      {"unauthorized meanwhile", LongListing({{"A1", "unauthorized", 1}}), 40, "zh:unauthorized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.connectResult = 1;
    host_.adbRun = LongListing({{"A1", "device", 1}});
    Start();
    lib_.init = {false, 2};
    // At 40 ms the failure is an answer; at exactly kReplyWaitMs it is already silence, so the
    // limit belongs to the silent side. The two "pulled" and "unauthorized" cases are just as
    // quick, so there the listing must be looked at before the time.
    lib_.initDurationMs = c.durationMs;
    // The first answer serves the listing before the login and the second the one after its
    // failure. They are queued after the start, which would otherwise use them up.
    host_.adbRuns = {LongListing({{"A1", "device", 1}}), c.after};
    host_.Type(IDC_PASSWORD, "123456");
    host_.Click(IDC_LOGIN);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.box));
    // The log names the recorder and gives the same cause as the box, so the two cannot tell
    // different stories about one failure.
    EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr(std::string("zh:login_failed A1 ") + c.box));
  }
}

}  // namespace
}  // namespace dorvane::testing
