// SPDX-License-Identifier: Apache-2.0
// Start-up, Config.ini, the language texts, message lookup, the language
// switch, the system menu and the end of the dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "dialog_fixture.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The default text of a control of the layout.
std::string Default(int id) { return FindControl(id)->text; }

// The 21 controls of the "text" objects (the caption aside).
std::vector<int> LabelledControls() {
  std::vector<int> ids;
  for (const ControlText& text : kControlTexts) {
    // The caption belongs to the window and is set through SetCaption, so its id has no entry
    // among the control texts.
    if (text.id != kCaptionId) ids.push_back(text.id);
  }
  return ids;
}

using StartTest = DialogTest;

TEST_F(StartTest, WithoutConfigIniTheTemplateTextsStayAndMessagesReportTheMissingFile) {
  // Called directly and not through Start(), which forgets the start-up's library calls that are
  // checked below.
  dlg_.OnInitDialog();

  EXPECT_EQ(dlg_.ConfigPath(), dir_.path() + "/Config.ini");
  EXPECT_EQ(dlg_.ProgramDir(), dir_.path());
  EXPECT_EQ(dlg_.ProgramName(), "dorvane");
  // Without a file the language is 1, whose list index is 0.
  EXPECT_EQ(dlg_.Language(), 1);
  EXPECT_EQ(host_.caption, "配置工具");
  for (int id : LabelledControls()) EXPECT_EQ(host_.texts[id], Default(id)) << id;
  EXPECT_THAT(host_.comboItems, ElementsAre("中文", "english"));
  EXPECT_EQ(host_.comboSelection, 0);
  // The id 16 is 0x0010, the command that OnSysCommand must recognise later.
  EXPECT_THAT(host_.menuItems, ElementsAre(std::make_pair(16u, std::string("关于 Dorvane(&A)..."))));
  // The selection is probed (an empty serial selects nothing), then the
  // device listing ran once, with a zero count and a cleared buffer.
  EXPECT_THAT(lib_.Functions(), ElementsAre("ZFY_Connect", "ZFY_Devices"));
  EXPECT_EQ(lib_.devicesCountOnEntry, 0);
  EXPECT_TRUE(lib_.devicesBufferZeroed);
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "reading must not create the file";

  Forget();
  host_.Click(IDC_LOGIN);  // empty password box
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].text, "ini配置文件信息错误");
  EXPECT_EQ(host_.boxes[0].caption, "");
  // The empty password is caught in the dialog, before any call to the library.
  EXPECT_THAT(lib_.calls, IsEmpty());
}

TEST_F(StartTest, EndsInTheLoggedOutState) {
  Start();
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGIN));
  // These commands need a login, so they stay disabled until one succeeds.
  for (int id : {IDC_LOGOUT, IDC_TIME_SYNC, IDC_STORAGE_MODE, IDC_GET_INFO, IDC_SET_INFO, IDC_MODIFY_PASSWORD}) {
    EXPECT_FALSE(host_.IsEnabled(id)) << id;
  }
}

// The language value of Config.ini, by the atoi rule, and what follows
// from it: texts applied, list selection, the text a message lookup shows.
struct LanguageCase {
  const char* value;
  int language;
  const char* caption;  // after the start
  // The list counts from 0, so language 1 is index 0 and language 2 is index 1; -1 means that
  // nothing is selected.
  int selection;
  const char* emptyPasswordBox;  // what pressing login with an empty password shows
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in a failure
// message, in place of the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << "language=" << c.value; }

class LanguageValueTest : public DialogTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageValueTest, DecidesTextsSelectionAndMessages) {
  const LanguageCase& c = GetParam();
  ConfigValues values;
  values.language = c.value;
  Start(values);

  EXPECT_EQ(dlg_.Language(), c.language);
  EXPECT_EQ(host_.caption, c.caption);
  EXPECT_EQ(host_.comboSelection, c.selection);
  // Logging in with an empty password box is the shortest way to a message lookup, since it needs
  // no recorder.
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.emptyPasswordBox));
  EXPECT_THAT(lib_.calls, IsEmpty());
}

// The value " +2 apples" shows the rule at work: the blank is skipped, the sign taken, the digit 2
// read, and the next blank ends the number, giving 2. A value without leading digits gives 0,
// which is no language, and the values with eleven nines end at the limits of int.
INSTANTIATE_TEST_SUITE_P(
    Values, LanguageValueTest,
    ::testing::Values(LanguageCase{"1", 1, "zh:window", 0, "zh:pwd_empty"},
                      LanguageCase{"2", 2, "en:window", 1, "en:pwd_empty"},
                      LanguageCase{" +2 apples", 2, "en:window", 1, "en:pwd_empty"},
                      // 3 and 4 have empty slots: no texts, an empty box.
                      LanguageCase{"3", 3, "配置工具", -1, ""},
                      LanguageCase{"4", 4, "配置工具", -1, ""},
                      // Outside 1..4 nothing is read outside the tables; the
                      // missing text is told in the template's language.
                      LanguageCase{"5", 5, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"0", 0, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"", 0, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"english", 0, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"-1", -1, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"99999999999", 2147483647, "配置工具", -1, "ini配置文件信息错误"},
                      LanguageCase{"-99999999999", -2147483647 - 1, "配置工具", -1, "ini配置文件信息错误"}));

TEST(AtoiRuleTest, FollowsAtoiAndSaturates) {
  EXPECT_EQ(AtoiRule("  \t\n 12x"), 12);
  EXPECT_EQ(AtoiRule("-7"), -7);
  // The sign must be followed directly by a digit; the blank after it ends the number before it
  // has begun.
  EXPECT_EQ(AtoiRule("+ 7"), 0);
  // Only decimal digits count: the 0 is read and the x ends the number.
  EXPECT_EQ(AtoiRule("0x10"), 0);
  EXPECT_EQ(AtoiRule("2147483647"), 2147483647);
  // One above the largest int stays at the largest int and does not wrap to a negative number.
  EXPECT_EQ(AtoiRule("2147483648"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would apply
  // to a wider type.
  EXPECT_EQ(AtoiRule("-2147483648"), -2147483647 - 1);
}

using TextsTest = DialogTest;

TEST_F(TextsTest, ATextObjectSetsTheCaptionAndEveryControlInOrder) {
  ConfigValues values;
  WriteConfig(values);
  dlg_.OnInitDialog();
  // The caption is expected before all controls, and the controls in the order of kControlTexts.
  std::vector<std::string> expected{"caption:zh:window"};
  for (const ControlText& text : kControlTexts) {
    // The prepared texts are the language, a colon and the member's name, so a text that lands on
    // the wrong control shows in the comparison.
    if (text.id != kCaptionId) expected.push_back("text:" + std::to_string(text.id) + ":zh:" + text.member);
  }
  std::vector<std::string> applied;
  for (const std::string& entry : host_.log) {
    // Keeps the entries that begin with one of the two prefixes; rfind from position 0 can match
    // only at the start. Enable and other entries between them do not matter here.
    if (entry.rfind("caption:", 0) == 0 || entry.rfind("text:", 0) == 0) applied.push_back(entry);
  }
  EXPECT_EQ(applied, expected);
}

TEST_F(TextsTest, MissingOrNonStringMembersEmptyTheirControls) {
  auto texts = ControlTexts("zh");
  texts.erase("window");
  texts.erase("login");
  texts.erase("get");
  ConfigValues values;
  // The object's text ends with its closing brace, so inserting before the last character adds
  // members. The leading comma needs at least one member in front of it.
  values.textChinese = ObjectText(texts);
  // "login" as a number, "get" as an object: they count as missing.
  values.textChinese.insert(values.textChinese.size() - 1, ",\"login\":5,\"get\":{}");
  Start(values);
  EXPECT_EQ(host_.caption, "");
  EXPECT_EQ(host_.texts[IDC_LOGIN], "");
  EXPECT_EQ(host_.texts[IDC_GET_INFO], "");
  // A member that is present still labels its control, so only the missing ones are emptied.
  EXPECT_EQ(host_.texts[IDC_LOGOUT], "zh:logout");
}

TEST_F(TextsTest, AnEmptyObjectEmptiesAllButTheExtraControls) {
  ConfigValues values;
  // An empty object parses, unlike a broken value: every member counts as missing and the controls
  // are emptied, where a parse failure would leave the template texts.
  values.textChinese = "{}";
  Start(values);
  EXPECT_EQ(host_.caption, "");
  for (int id : LabelledControls()) EXPECT_EQ(host_.texts[id], "") << id;
  // The extra controls fall back to their default text when their member is missing.
  for (const ExtraControlText& extra : kExtraControlTexts) EXPECT_EQ(host_.texts[extra.id], extra.defaultText);
}

TEST_F(TextsTest, ExtraMembersLabelTheExtraControlsAndMissingOnesKeepTheirText) {
  auto texts = ControlTexts("zh");
  texts["read"] = "R";
  texts["face_info"] = "F";
  texts["remark"] = "M";
  ConfigValues values;
  values.textChinese = ObjectText(texts);
  values.textChinese.insert(values.textChinese.size() - 1, ",\"send\":7");  // not a string: as missing
  Start(values);
  // One member labels all three read buttons.
  for (int id : {IDC_GET_ID_CODE, IDC_GET_RESOLUTION, IDC_GET_BATTERY}) EXPECT_EQ(host_.texts[id], "R");
  EXPECT_EQ(host_.texts[IDC_FACE_GROUP], "F");
  EXPECT_EQ(host_.texts[IDC_FACE_REMARK_LABEL], "M");
  // The number given for "send" is ignored and the default text stays.
  EXPECT_EQ(host_.texts[IDC_SEND_FACE_INFO], "发送");
  EXPECT_EQ(host_.texts[IDC_UPLOAD_PHOTO], "上传照片");
}

TEST_F(TextsTest, AValueThatDoesNotParseChangesNothing) {
  // The opening takes 11 bytes, so with the 1100 letters and the 2 closing bytes the value has
  // 1113. The cut removes the closing quote and brace, and the rest is no longer valid JSON.
  const std::string tooLong = "{\"window\":\"" + std::string(1100, 'w') + "\"}";  // cut at 1023 bytes
  // The last three values are valid JSON but not objects, and must be refused like the broken
  // ones.
  for (const std::string& value : {std::string("{\"window\":"), std::string("not json"), tooLong,
                                   std::string("[\"window\"]"), std::string("42"), std::string("\"text\"")}) {
    SCOPED_TRACE(value);
    // Each value gets its own directory, library, host and dialog, so no text applied for one
    // value can hide a failure of the next.
    TempDir dir;
    FakeLibrary lib;
    FakeHost host(dir.path());
    CDorvaneDlg dlg(host, lib.Api());
    // The dialog must be known to the host before OnInitDialog, because texts set during the start
    // can already raise notices.
    host.dialog = &dlg;
    ConfigValues values;
    values.textChinese = value;
    WriteFile(dir.File("Config.ini"), ConfigIni(values));
    dlg.OnInitDialog();
    EXPECT_EQ(host.caption, "配置工具");
    EXPECT_EQ(host.texts[IDC_LOGIN], "登录");
  }
}

TEST_F(TextsTest, AValueOf1023BytesIsReadWhole) {
  std::string value = "{\"window\":\"";
  // The size is read before anything is appended: 1023 - 11 - 2 gives 1010 letters, and the two
  // closing bytes bring the value to exactly 1023.
  value += std::string(1023 - value.size() - 2, 'w') + "\"}";
  ASSERT_EQ(value.size(), 1023u);
  ConfigValues values;
  values.textChinese = value;
  Start(values);
  // The 13 bytes taken off are the 11 of the opening and the 2 of the end.
  EXPECT_EQ(host_.caption, std::string(1023 - 13, 'w'));
}

// --- Messages -------------------------------------------------------------------

using MessageTest = DialogTest;

TEST_F(MessageTest, LookupShowsTheTextOnceOrTheConfigurationErrorInstead) {
  auto messages = MessageTexts("zh");
  messages["login_err"] = "";
  ConfigValues values;
  values.messageChinese = ObjectText(messages);
  Start(values);

  EXPECT_EQ(dlg_.LookupMessage("sync_suc", true), "zh:sync_suc");
  // With false the text is only returned, so this call adds no box.
  EXPECT_EQ(dlg_.LookupMessage("sync_suc", false), "zh:sync_suc");
  EXPECT_EQ(dlg_.LookupMessage("login_err", true), "");  // empty string: as missing
  // The flag silences only a text that was found; a missing one shows the configuration error even
  // with false.
  EXPECT_EQ(dlg_.LookupMessage("no_such_key", false), "");
  EXPECT_EQ(dlg_.LookupMessage("SYNC_SUC", true), "");  // names are compared exactly
  // Five lookups give four boxes: one for the text shown, none for the silent success, and three
  // for the failures.
  EXPECT_THAT(host_.BoxTexts(),
              ElementsAre("zh:sync_suc", "ini配置文件信息错误", "ini配置文件信息错误", "ini配置文件信息错误"));
  for (const auto& box : host_.boxes) EXPECT_EQ(box.caption, "");
}

TEST_F(MessageTest, AMessageValueThatDoesNotParseGivesTheConfigurationError) {
  for (const std::string& value : {std::string("{\"sync_suc\":"), std::string("[1,2]"), std::string("\"sync_suc\"")}) {
    SCOPED_TRACE(value);
    TempDir dir;
    FakeLibrary lib;
    FakeHost host(dir.path());
    CDorvaneDlg dlg(host, lib.Api());
    ConfigValues values;
    // With language 2 the English messages are read, and the error about them is told in English
    // too.
    values.language = "2";
    values.messageEnglish = value;
    WriteFile(dir.File("Config.ini"), ConfigIni(values));
    dlg.OnInitDialog();
    // The error text goes to the box only; the caller gets an empty string.
    EXPECT_EQ(dlg.LookupMessage("sync_suc", true), "");
    EXPECT_THAT(host.BoxTexts(), ElementsAre("ini file info error"));
  }
}

TEST_F(MessageTest, ShowCodeMessageFillsTheTemplateWithTheResultCode) {
  auto messages = MessageTexts("zh");
  // Only the first %d takes the code. The other sequences must come out as plain text, so a
  // template from the file cannot make the program read arguments that were not passed.
  messages["sync_err"] = "clock: %d / %s / %n / %d";
  ConfigValues values;
  values.messageChinese = ObjectText(messages);
  Start(values);
  dlg_.ShowCodeMessage("sync_err", 6);
  // The largest 16-bit code must appear as 65535, not as a negative number.
  dlg_.ShowCodeMessage("get_b", 65535);
  dlg_.ShowCodeMessage("missing", 2);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("clock: 6 / %s / %n / %d", "zh:get_b 65535", "ini配置文件信息错误"));
}

// --- Switching the language ------------------------------------------------------

using SwitchTest = DialogTest;

TEST_F(SwitchTest, AnotherLanguageAppliesItsTextsAndIsWrittenBack) {
  Start();
  // Index 1 in the list is language 2, and 2 is what the file must hold afterwards.
  host_.PickLanguage(1);
  EXPECT_EQ(dlg_.Language(), 2);
  EXPECT_EQ(host_.caption, "en:window");
  EXPECT_EQ(host_.texts[IDC_LOGIN], "en:login");
  EXPECT_EQ(profile::ReadValue("language", "language", "", ConfigPath()), "2");
  // The rest of the file is kept.
  EXPECT_EQ(profile::ReadValue("text", "english", "", ConfigPath()), ConfigValues().textEnglish);
  // Both values of the other keys must survive the rewriting of the file unchanged.
  EXPECT_EQ(profile::ReadValue("message_box", "chinese", "", ConfigPath()), ConfigValues().messageChinese);
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("en:pwd_empty"));

  host_.PickLanguage(0);
  EXPECT_EQ(host_.caption, "zh:window");
  EXPECT_EQ(profile::ReadValue("language", "language", "", ConfigPath()), "1");
}

TEST_F(SwitchTest, TheLanguageShownAlreadyOrNoSelectionDoesNothing) {
  Start();
  // Index 0 is the language already in use, and -1 stands for no selection; neither may write the
  // file or touch a control.
  host_.PickLanguage(0);
  host_.PickLanguage(-1);
  EXPECT_THAT(host_.log, IsEmpty());
  EXPECT_EQ(host_.profileWrites, 0);
  EXPECT_EQ(dlg_.Language(), 1);
}

TEST_F(SwitchTest, ALanguageWhoseTextsDoNotParseKeepsTheTextsButTakesItsMessages) {
  ConfigValues values;
  // Texts and messages are separate values of the file, so a broken one does not affect the other:
  // the labels stay Chinese while the language becomes 2 and its messages are used.
  values.textEnglish = "{broken";
  Start(values);
  host_.PickLanguage(1);
  EXPECT_EQ(host_.caption, "zh:window");
  EXPECT_EQ(host_.texts[IDC_LOGIN], "zh:login");
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("en:pwd_empty"));
}

TEST_F(SwitchTest, DataBoxesKeepTheirTexts) {
  Start();
  host_.texts[IDC_BATTERY] = "85%";
  host_.texts[IDC_DEVICE_ID] = "1234567";
  // Only labels belong to the language; what was read from a recorder must outlast the switch.
  host_.PickLanguage(1);
  EXPECT_EQ(host_.texts[IDC_BATTERY], "85%");
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "1234567");
}

TEST_F(SwitchTest, WithoutConfigIniEnglishCreatesTheFileWithOnlyTheLanguage) {
  StartWithoutConfig();
  host_.PickLanguage(1);
  // There are no English texts to apply without a file, so the template's Chinese ones stay.
  EXPECT_EQ(host_.caption, "配置工具");
  EXPECT_EQ(host_.texts[IDC_LOGIN], "登录");
  EXPECT_EQ(ReadFile(ConfigPath()), "[language]\nlanguage=2\n");
  host_.Click(IDC_LOGIN);
  // The language has changed all the same, which shows in the English wording of the error.
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("ini file info error"));
}

TEST_F(SwitchTest, AFileThatCannotBeWrittenIsNotReported) {
  StartWithoutConfig();
  // A folder of that name makes opening the file for writing fail.
  std::filesystem::create_directory(ConfigPath());  // a folder in the file's place
  host_.PickLanguage(1);
  // The switch holds for the running program even though it could not be stored.
  EXPECT_EQ(dlg_.Language(), 2);
  EXPECT_THAT(host_.boxes, IsEmpty());
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("ini file info error"));
}

// --- System menu and end -----------------------------------------------------------

TEST_F(StartTest, TheAboutItemOpensTheAboutBoxAndOtherCommandsGoToTheToolkit) {
  Start();
  // The command is compared without its low four bits: 0x0010 and 0x0013 both give 0x0010, the id
  // of the menu item. False tells the toolkit to handle the command itself.
  EXPECT_TRUE(dlg_.OnSysCommand(0x0010, 0));
  EXPECT_TRUE(dlg_.OnSysCommand(0x0013, 0));  // low four bits are the system's
  EXPECT_FALSE(dlg_.OnSysCommand(0xF060, 0));  // close
  EXPECT_FALSE(dlg_.OnSysCommand(0xF020, 0));  // minimise
  EXPECT_EQ(host_.aboutBoxes, 2);
}

TEST_F(StartTest, DestroyingTheDialogReleasesTheLibraryOnceEvenWithoutLogin) {
  Start();
  dlg_.OnDestroy();
  // Start() has forgotten the earlier calls, so the list holds just what OnDestroy did: a single
  // release, though nobody logged in.
  EXPECT_THAT(lib_.Functions(), ElementsAre("Release_Device"));
}

}  // namespace
}  // namespace dorvane::testing
