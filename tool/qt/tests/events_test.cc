// SPDX-License-Identifier: Apache-2.0
// The widgets' events reaching the core: typed and programmatic text
// changes, clicks, Enter, Esc and the close box, the check box, the file
// dialog, the end of the dialog.
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

// Drives the dialog with simulated keys, clicks and direct setText calls, then compares the
// widgets, the recorded message boxes and the fake library's records with what the core should
// have done. EventsTest opens one dialog per test and forgets the startup's calls and boxes, so
// expected lists hold just the test's own actions. EndTest works on fresh dialogs instead, one per
// way of closing, because each case consumes its dialog.
class EventsTest : public HostTest {
 protected:
  void SetUp() override {
    Start();
    Forget();
  }
};

// The keys arrive one at a time, so the first seven pass and just the eighth, H, goes over the
// limit: hence one box, not several. Putting the cut text back must leave the cursor at the end
// with nothing selected, or the next key would land in the wrong place or replace the text.
TEST_F(EventsTest, TypingPastABoxsLimitCutsTheTextAndSaysSo) {
  Type(IDC_DEVICE_ID, QStringLiteral("ABCDEFGH"));  // 7 bytes fit
  auto* box = As<QLineEdit>(IDC_DEVICE_ID);
  EXPECT_EQ(box->text(), QStringLiteral("ABCDEFG"));
  EXPECT_EQ(box->cursorPosition(), 7);
  EXPECT_FALSE(box->hasSelectedText());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("string must not more than 7 strings---"));
  EXPECT_EQ(boxes_[0].caption, QStringLiteral("Dorvane"));  // the program file's name
}

// Byte 32 falls inside the eleventh character (bytes 31 to 33), so the cut goes back to 30 bytes,
// ten characters. Using setText covers a change made without key events.
TEST_F(EventsTest, APastedChineseNameIsCutAtAWholeCharacter) {
  // 11 characters of 3 bytes: 33 bytes, one more than the name's 32.
  As<QLineEdit>(IDC_USER_NAME)->setText(QStringLiteral("一二三四五六七八九十百"));
  EXPECT_EQ(Text(IDC_USER_NAME), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("string must not more than 32 strings---")});
}

// The record is read into the widgets and written back from them, so a conversion that lost bytes
// in either direction would show in lib_.written. Reading adds no message box: the two expected
// come from the login and the write.
TEST_F(EventsTest, TheRecordTravelsBothWaysAsTheSameBytes) {
  std::strcpy(lib_.record.serial, "ZFY0001");
  std::strcpy(lib_.record.user_name, "张三");
  std::strcpy(lib_.record.user_no, "100234");
  std::strcpy(lib_.record.unit_name, "城东派出所");
  std::strcpy(lib_.record.unit_no, "310101000000");
  LogIn();
  Click(IDC_GET_INFO);
  EXPECT_EQ(Text(IDC_DEVICE_ID), QStringLiteral("ZFY0001"));
  EXPECT_EQ(Text(IDC_USER_NAME), QStringLiteral("张三"));
  EXPECT_EQ(Text(IDC_UNIT_NAME), QStringLiteral("城东派出所"));
  EXPECT_EQ(Text(IDC_RESOLUTION), QStringLiteral("1920 x 1080"));
  EXPECT_EQ(Text(IDC_BATTERY), QStringLiteral("85%"));

  Click(IDC_SET_INFO);
  EXPECT_STREQ(lib_.written.user_name, "张三");
  EXPECT_STREQ(lib_.written.unit_name, "城东派出所");
  EXPECT_STREQ(lib_.written.unit_no, "310101000000");
  EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("zh:login_successed"), QStringLiteral("zh:set_s")}));
}

// The carriage return must not show up as an extra character or an empty line: CR LF in the reply
// reads back as a single line break.
TEST_F(EventsTest, TheRawReplyShowsItsLines) {
  Click(IDC_MORE);
  lib_.replies.push_back(std::string("{\"errCode\":200}\r\nsecond line"));
  Type(IDC_RAW_REQUEST, QStringLiteral("{\"method\":\"Version\"}"));
  Click(IDC_SEND_RAW);
  EXPECT_EQ(lib_.sent, std::vector<std::string>{"{\"method\":\"Version\"}"});
  EXPECT_EQ(As<QPlainTextEdit>(IDC_RAW_REPLY)->toPlainText(), QStringLiteral("{\"errCode\":200}\nsecond line"));
}

TEST_F(EventsTest, TheCheckBoxReadsAsTheUserLeftIt) {
  Click(IDC_MORE);
  EXPECT_EQ(dialog_->GetCheck(IDC_FACE_MARRIED), CheckState::kUnchecked);
  // On its box, like a user (Qt takes clicks on the box and the label only).
  QWidget* married = Control(IDC_FACE_MARRIED);
  // Click aims at the middle of the widget, which may lie beyond the end of the label, so this
  // click goes 4 pixels from the left edge.
  QTest::mouseClick(married, Qt::LeftButton, Qt::NoModifier, QPoint(4, married->height() / 2));
  EXPECT_EQ(dialog_->GetCheck(IDC_FACE_MARRIED), CheckState::kChecked);
  EXPECT_EQ(dialog_->GetCheck(IDC_LOGIN), CheckState::kUnchecked);  // not a check box
}

TEST_F(EventsTest, ThePhotoDialogOffersTheCoresFiltersAndACancelDoesNothing) {
  Click(IDC_MORE);
  QStringList filters;
  QString selected;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  // The file dialog has to be examined from this hook, while it is open; once Click returns it has
  // been closed. The variables start with values that fail the expectations if the hook never sees
  // a QFileDialog.
  inspectBox_ = [&](QDialog& box) {
    if (auto* files = qobject_cast<QFileDialog*>(&box)) {
      filters = files->nameFilters();
      selected = files->selectedNameFilter();
      mode = files->fileMode();
    }
  };
  Click(IDC_UPLOAD_PHOTO);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].className, QStringLiteral("QFileDialog"));
  EXPECT_EQ(filters,
            (QStringList{QStringLiteral("图片类型 (*.jpg *.jpeg *.png *bmp)"), QStringLiteral("所有文件 (*)")}));
  EXPECT_EQ(selected, filters.value(0));
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_TRUE(lib_.calls.empty());
}

// One way to act on the open dialog. The action looks up its controls when it runs, since each
// case has a new dialog.
struct EndCase {
  const char* name;
  std::function<void()> act;
  bool open;       // the dialog is still open afterwards
  int result;      // when it is not
  QStringList boxes;
};

// No SetUp here: the test starts and destroys the dialog itself for each case.
class EndTest : public HostTest {};

TEST_F(EndTest, EnterEscAndTheCloseBoxEndTheDialogAsTheTemplateDoes) {
  const EndCase cases[] = {
      {"Enter in an edit box: the hidden default button",
       [this] { QTest::keyClick(Control(IDC_PASSWORD), Qt::Key_Return); }, false, QDialog::Accepted, {}},
      {"Enter on the keypad in the language list",
       [this] { QTest::keyClick(Control(IDC_LANGUAGE), Qt::Key_Enter, Qt::KeypadModifier); }, false,
       QDialog::Accepted, {}},
      {"Enter on a push button clicks that button",
       [this] {
         Control(IDC_LOGIN)->setFocus();
         QTest::keyClick(Control(IDC_LOGIN), Qt::Key_Return);
       },
       true, 0, {QStringLiteral("zh:pwd_empty")}},
      {"Esc", [this] { QTest::keyClick(Control(IDC_USER_NAME), Qt::Key_Escape); }, false, QDialog::Rejected, {}},
      {"the close box", [this] { dialog_->close(); }, false, QDialog::Rejected, {}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Forget();
    // A new QDialog's result is 0, the same as Rejected, so Esc and the close box would seem to
    // work even if they set nothing. -1 is neither Rejected nor Accepted (1).
    dialog_->setResult(-1);
    c.act();
    EXPECT_EQ(dialog_->isVisible(), c.open);
    if (!c.open) {
      EXPECT_EQ(dialog_->result(), c.result);
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Ending the dialog just hides it; the device is held until the object is destroyed.
    EXPECT_EQ(lib_.CountOf("Release_Device"), 0);
    Destroy();
    // Destroying the dialog releases the device, once.
    EXPECT_EQ(lib_.CountOf("Release_Device"), 1);
    lib_.calls.clear();
  }
}

}  // namespace
}  // namespace dorvane::qt::testing
