// SPDX-License-Identifier: Apache-2.0
// The device information panel: reading and writing the record, and the
// length limits of its five boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the way of a device record in both directions between the fake library's fixed-size
// fields and the five boxes below. DeviceInfoTest logs in, gives the library a record and puts old
// texts in the boxes, so that a test can tell filled, emptied and untouched boxes apart after a
// click on read or write. Fill and Field handle the fields by their full size and need no
// terminating zero. The second half types into single boxes and follows the cut, the caret and the
// notice, for UTF-8 and for GBK.
const int kRecordBoxes[] = {IDC_DEVICE_ID, IDC_UNIT_NAME, IDC_UNIT_NO, IDC_USER_NAME, IDC_USER_NO};

// Zeroes the field before copying, so nothing of an earlier text is left behind a shorter one. A
// text of N bytes or more takes the whole field and leaves no terminating zero, which one test
// uses on purpose. The cut is by bytes and may split a character.
template <std::size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// Returns all N bytes including the zeros, so a comparison covers the padding behind the text as
// well.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, N);
}

class DeviceInfoTest : public DialogTest {
 protected:
  void SetUp() override {
    // Start and LogIn come first: both end with Forget, and the password typed here, "123456" as
    // seen in the calls below, stays in its box for the commands.
    Start();
    LogIn();
    Fill(lib_.record.serial, "1234567");
    Fill(lib_.record.user_no, "000001");
    Fill(lib_.record.user_name, "张三");
    Fill(lib_.record.unit_no, "310000000001");
    Fill(lib_.record.unit_name, "模拟单位");
    // Written straight into the host's map, so no change notice runs and the log stays empty.
    for (int id : kRecordBoxes) host_.texts[id] = "old";
    host_.texts[IDC_BATTERY] = "old battery";
    host_.texts[IDC_RESOLUTION] = "old resolution";
  }

  std::vector<std::string> TextLog() const {
    std::vector<std::string> out;
    for (const std::string& entry : host_.log) {
      // Searching backwards from position 0 can match only at the start, so this keeps the entries
      // that begin with "text:" and drops buttons, carets and notices.
      if (entry.rfind("text:", 0) == 0) out.push_back(entry);
    }
    return out;
  }
};

TEST_F(DeviceInfoTest, AReadFillsTheBoxesInOrderThenBatteryThenResolution) {
  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(lib_.Functions(), ElementsAre("GetZFYInfo", "ReadDeviceBatteryDumpEnergy", "ReadDeviceResolution"));
  for (const auto& call : lib_.calls) EXPECT_EQ(call.password, "123456");
  // The five boxes are emptied first and filled afterwards, which gives ten entries before battery
  // and resolution. A box still showing the previous device's data during the read would break
  // this order.
  EXPECT_THAT(TextLog(), ElementsAre("text:1005:", "text:1007:", "text:1008:", "text:1009:", "text:1010:",
                                     "text:1005:1234567", "text:1007:模拟单位", "text:1008:310000000001",
                                     "text:1009:张三", "text:1010:000001", "text:1016:85%", "text:1036:1920 x 1080"));
  EXPECT_THAT(host_.boxes, IsEmpty());
}

TEST_F(DeviceInfoTest, AFailedReadLeavesTheBoxesEmptyAndRefreshesNothing) {
  lib_.getInfo = {false, 2};
  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(lib_.Functions(), ElementsAre("GetZFYInfo"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:get_info 2"));
  // The boxes were emptied before the call and a failure does not bring the old texts back, while
  // battery and resolution, which are asked for only after a good read, keep theirs.
  for (int id : kRecordBoxes) EXPECT_EQ(host_.texts[id], "") << id;
  EXPECT_EQ(host_.texts[IDC_BATTERY], "old battery");
  EXPECT_EQ(host_.texts[IDC_RESOLUTION], "old resolution");
}

// Emptying comes even before the password check. A write differs here: its checks leave the boxes
// alone.
TEST_F(DeviceInfoTest, AReadWithoutPasswordClearsTheBoxesAndSendsNothing) {
  host_.texts[IDC_PASSWORD] = "";
  host_.Click(IDC_GET_INFO);
  EXPECT_THAT(lib_.calls, IsEmpty());
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:pwd_empty"));
  for (int id : kRecordBoxes) EXPECT_EQ(host_.texts[id], "") << id;
}

TEST_F(DeviceInfoTest, FailuresOfBatteryOrResolutionAreShownAfterThePanelIsFilled) {
  lib_.battery = {false, 2};
  lib_.resolution = {false, 2};
  host_.Click(IDC_GET_INFO);
  EXPECT_EQ(host_.texts[IDC_USER_NAME], "张三");
  // The two refreshes are independent: the failed battery does not keep the resolution from being
  // asked for, and each failure has its own notice.
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:get_b 2", "zh:get_r 2"));
}

TEST_F(DeviceInfoTest, ARecorderTextLongerThanItsBoxIsCutAndAnnouncedLikeTypedInput) {
  // The box takes 7 bytes, so "H" is cut and the limit in the notice is 7. A reader that looked
  // for a zero instead of stopping at the field's size would run on into the neighbouring field.
  Fill(lib_.record.serial, "ABCDEFGH");  // all eight bytes, no terminating zero
  host_.Click(IDC_GET_INFO);
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "ABCDEFG");
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].text, "string must not more than 7 strings---");
  EXPECT_EQ(host_.texts[IDC_UNIT_NAME], "模拟单位") << "the next field is not read into this one";
}

TEST_F(DeviceInfoTest, AWriteCopiesEachBoxIntoItsZeroedField) {
  host_.texts[IDC_DEVICE_ID] = "7654321";
  host_.texts[IDC_UNIT_NAME] = "单位";
  host_.texts[IDC_UNIT_NO] = "123456789012";
  host_.texts[IDC_USER_NAME] = "";
  host_.texts[IDC_USER_NO] = "42";
  host_.Click(IDC_SET_INFO);
  EXPECT_THAT(lib_.Functions(), ElementsAre("WriteZFYInfo"));
  EXPECT_EQ(lib_.calls[0].password, "123456");
  // The length is given because a string built from the literal alone would end at the first zero.
  // Seven characters and one zero make the 8 bytes of the field.
  EXPECT_EQ(Field(lib_.written.serial), std::string("7654321\0", 8));
  // Two characters of three UTF-8 bytes each take 6 of the 33 bytes, and the rest must be zero.
  EXPECT_EQ(Field(lib_.written.unit_name), "单位" + std::string(33 - 6, '\0'));
  EXPECT_EQ(Field(lib_.written.unit_no), std::string("123456789012\0", 13));
  // An empty box is written as a field of zeros and does not stop the write; of the boxes, the
  // device id is the one that has to be filled.
  EXPECT_EQ(Field(lib_.written.user_name), std::string(33, '\0'));
  EXPECT_EQ(Field(lib_.written.user_no), std::string("42\0\0\0\0\0", 7));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:set_s"));
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "7654321") << "nothing is read back";
}

TEST_F(DeviceInfoTest, AFailedWriteShowsTheCodeAndKeepsTheBoxes) {
  host_.texts[IDC_DEVICE_ID] = "7654321";
  lib_.writeInfo = {false, 2};
  host_.Click(IDC_SET_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:set_e 2"));
  EXPECT_EQ(host_.texts[IDC_DEVICE_ID], "7654321");
}

// Both boxes are empty, so the single notice shows which check comes first.
TEST_F(DeviceInfoTest, AnEmptyDeviceIdIsReportedBeforeThePasswordIsLookedAt) {
  host_.texts[IDC_DEVICE_ID] = "";
  host_.texts[IDC_PASSWORD] = "";
  host_.Click(IDC_SET_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:serial_em"));
  EXPECT_THAT(lib_.calls, IsEmpty());
}

TEST_F(DeviceInfoTest, AWriteNeverOverrunsAFieldEvenIfABoxHoldsTooMuch) {
  // A host that let a long text through: the copy still ends within the
  // field, on a whole character.
  host_.texts[IDC_DEVICE_ID] = "1234567";
  host_.texts[IDC_USER_NAME] = std::string(10, 'x') + "张三张三张三张三张三";  // 10 + 30 bytes
  // Called directly, after the text was put in the map without a change notice, so the limit on
  // typing has no chance to shorten it.
  dlg_.OnSetInfo();
  // The field has 33 bytes, one of them for the zero. After the 10 letters, seven characters of
  // three bytes reach 31; an eighth would reach 34, past the 32 allowed. So 31 bytes are kept and
  // two zeros follow.
  EXPECT_EQ(Field(lib_.written.user_name), std::string(10, 'x') + "张三张三张三张" + std::string(2, '\0'));
}

// --- The length limits ------------------------------------------------------------

struct LimitCase {
  const char* name;
  CodePage codePage;
  int id;
  std::string typed;
  std::string kept;
  int limit;  // in the notice; 0: no notice
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class LimitEditTextTest : public DialogTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitEditTextTest, CutsWholeCharactersPutsTheCaretAtTheEndAndTellsTheLimit) {
  const LimitCase& c = GetParam();
  // The code page decides which bytes belong together, so it has to be set before the text is
  // typed.
  host_.codePage = c.codePage;
  Start();
  host_.Type(c.id, c.typed);
  EXPECT_EQ(host_.texts[c.id], c.kept);
  // A text that fits is not written back, so the caret stays where the user is typing.
  if (c.limit == 0) {
    EXPECT_THAT(host_.boxes, IsEmpty());
    EXPECT_THAT(host_.carets, IsEmpty());
    return;
  }
  // One cut, one notice: the nested change notice finds the text fitting.
  EXPECT_THAT(host_.carets, ElementsAre(c.id));
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].text, "string must not more than " + std::to_string(c.limit) + " strings---");
  EXPECT_EQ(host_.boxes[0].caption, "dorvane");
  // The whole log is compared: the text is replaced first, then the caret is moved, and the notice
  // comes last, when the box is already in order. The typing itself leaves no entry.
  EXPECT_THAT(host_.log, ElementsAre("text:" + std::to_string(c.id) + ":" + c.kept, "caret:" + std::to_string(c.id),
                                     "box:dorvane|" + host_.boxes[0].text));
}

// One character in two GBK bytes, given as escapes because the other literals here are UTF-8.
const std::string kZhangGbk = "\xD5\xC5";

// The cut is made at the end, wherever the typing was, and goes back to the last whole character.
// Eleven UTF-8 characters are 33 bytes; 32 lies inside the last one, so ten stay with 30 bytes. In
// the unit number, the character after ten digits would end at byte 13, past 12, so it goes along
// with the digit behind it. In GBK, "a" and sixteen characters are 33 bytes, and fifteen
// characters stay, 31 bytes in all; without the "a", sixteen are exactly 32 and fit.
INSTANTIATE_TEST_SUITE_P(
    Boxes, LimitEditTextTest,
    ::testing::Values(
        LimitCase{"DeviceIdEighthCharacter", CodePage::kUtf8, IDC_DEVICE_ID, "12345678", "1234567", 7},
        LimitCase{"DeviceIdFits", CodePage::kUtf8, IDC_DEVICE_ID, "1234567", "1234567", 0},
        LimitCase{"UserNamePasted40Bytes", CodePage::kUtf8, IDC_USER_NAME, std::string(40, 'n'),
                  std::string(32, 'n'), 32},
        LimitCase{"UserNoTypedInTheMiddle", CodePage::kUtf8, IDC_USER_NO, "12X3456", "12X345", 6},
        LimitCase{"UnitNameUtf8AcrossTheLimit", CodePage::kUtf8, IDC_UNIT_NAME,
                  "单位单位单位单位单位单", "单位单位单位单位单位", 32},
        LimitCase{"UnitNoUtf8TypedInTheMiddle", CodePage::kUtf8, IDC_UNIT_NO, "1234567890单1", "1234567890", 12},
        LimitCase{"UserName16GbkCharactersFit", CodePage::kGbk, IDC_USER_NAME,
                  kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk +
                      kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk,
                  kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk +
                      kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk,
                  0},
        LimitCase{"UserNameGbkCharacterAcrossTheLimit", CodePage::kGbk, IDC_USER_NAME,
                  "a" + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk +
                      kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk +
                      kZhangGbk,
                  "a" + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk +
                      kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk + kZhangGbk,
                  32},
        LimitCase{"UserNoGbkTypedInTheMiddle", CodePage::kGbk, IDC_USER_NO, "12" + kZhangGbk + "3456",
                  "12" + kZhangGbk + "34", 6}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, OnlyTheFiveRecordBoxesAreLimited) {
  Start();
  for (int id : {IDC_PASSWORD, IDC_OLD_PASSWORD, IDC_FACE_NAME, IDC_RAW_REQUEST, IDC_RESOLUTION}) {
    // A hundred bytes exceed the largest record limit of 32, so a limit applied to one of these
    // boxes by mistake would show.
    host_.Type(id, std::string(100, 'x'));
    EXPECT_EQ(host_.texts[id].size(), 100u) << id;
  }
  EXPECT_THAT(host_.boxes, IsEmpty());
}

}  // namespace
}  // namespace dorvane::testing
