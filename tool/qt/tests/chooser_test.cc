// SPDX-License-Identifier: Apache-2.0
// The recorder chooser on Qt: shown with two recorders, laid out without
// overlap, pictured in both languages; and input made during a blocking call
// is dropped, not replayed.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "host_fixture.h"
#include "tool/qt/wait_cursor.h"

namespace dorvane::qt::testing {
namespace {

class ChooserTest : public HostTest {
 protected:
  void StartWithTwo(int language) {
    lib_.connectResult = 1;
    lib_.listed = {"ZFY-A-0001", "ZFY-B-0002"};
    StandInAdb({{"ZFY-A-0001", "device"}, {"ZFY-B-0002", "device"}});
    std::string ini = dorvane::testing::ReadFile(DORVANE_DELIVERED_CONFIG);
    if (language == kLanguageEnglish) ini.replace(ini.find("language=1"), 10, "language=2");
    StartWithConfig(ini);
  }
  void Save(const QString& name) {
    const QString dir = QStringLiteral(DORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(dialog_->grab().save(dir + u'/' + name, "PNG"));
  }
};

TEST_F(ChooserTest, TwoRecordersOpenThePanelWithBothListedAndNothingOverlaps) {
  StartWithTwo(kLanguageChinese);
  EXPECT_TRUE(dialog_->PanelShown());
  auto* combo = As<QComboBox>(IDC_RECORDER);
  ASSERT_TRUE(combo->isVisible());
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("ZFY-A-0001  (就绪)"));
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_TRUE(As<QPushButton>(IDC_REFRESH_RECORDERS)->isVisible());

  // The column's controls lie inside the dialog and cover no other control.
  const QRect client = dialog_->rect();
  for (int id : {IDC_CONNECTED_LABEL, IDC_CONNECTED, IDC_STATUS, IDC_RECORDER_LABEL, IDC_RECORDER,
                 IDC_REFRESH_RECORDERS, IDC_LOG}) {
    SCOPED_TRACE(id);
    const QRect mine = Control(id)->geometry();
    EXPECT_TRUE(client.contains(mine));
    for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
      const ControlLayout& other = kDialogLayout[i];
      if (other.id == id || other.kind == ControlKind::kGroupBox || !Control(other.id)->isVisible()) continue;
      EXPECT_FALSE(mine.intersects(Control(other.id)->geometry())) << other.id;
    }
  }

  combo->setCurrentIndex(1);
  emit combo->activated(1);
  LogIn();
  EXPECT_EQ(Text(IDC_CONNECTED), QStringLiteral("ZFY-B-0002"));
  EXPECT_TRUE(dialog_->windowTitle().endsWith(QStringLiteral(" - ZFY-B-0002")));
  Save(QStringLiteral("dorvane-offscreen-chooser-zh.png"));
}

TEST_F(ChooserTest, EnglishPicture) {
  StartWithTwo(kLanguageEnglish);
  auto* combo = As<QComboBox>(IDC_RECORDER);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("ZFY-B-0002  (ready)"));
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  LogIn();
  EXPECT_EQ(Text(IDC_CONNECTED), QStringLiteral("ZFY-A-0001"));
  Save(QStringLiteral("dorvane-offscreen-chooser-en.png"));
}

// The width the selection field of a drop-down list has for its text: the
// edit field of the style, less the pixel either side that the style's
// label drawing keeps free.
int TextRoom(QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  option.currentText = combo->currentText();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  return field.adjusted(1, 0, -1, 0).width();
}

TEST_F(ChooserTest, TheLongestStateNameOfEitherLanguageShowsWhole) {
  StartWithTwo(kLanguageChinese);
  auto* combo = As<QComboBox>(IDC_RECORDER);
  ASSERT_TRUE(combo->isVisible());
  // The items as the core makes them: a serial, two spaces and the state
  // name of Config.ini; "not authorized" and "未授权" are each language's
  // longest.
  const QString items[] = {QStringLiteral("emulator-5556  (not authorized)"),
                           QStringLiteral("emulator-5556  (未授权)")};
  dialog_->ClearCombo(IDC_RECORDER);
  for (const QString& item : items) dialog_->AddComboItem(IDC_RECORDER, ToAnsi(item));
  ASSERT_EQ(combo->count(), 2);
  for (int i = 0; i < combo->count(); ++i) {
    SCOPED_TRACE(items[i].toStdString());
    dialog_->SetComboSelection(IDC_RECORDER, i);
    EXPECT_EQ(combo->currentText(), items[i]);
    const int width = QFontMetrics(combo->font()).horizontalAdvance(combo->currentText());
    EXPECT_LE(width, TextRoom(combo));
    Save(QStringLiteral("dorvane-offscreen-chooser-longest-%1.png").arg(i == 0 ? "en" : "zh"));
  }
}

// A click that arrives while the login blocks (here posted from inside the
// call) is dropped: the clock is not set afterwards.
QPushButton* g_syncButton = nullptr;
LibraryApi g_fake;
unsigned char InitPostingAClick(const char* password, std::uint16_t* retCode) {
  const unsigned char result = g_fake.Init_Device(password, retCode);
  g_syncButton->setEnabled(true);  // as if it had been enabled during the wait
  const QPoint centre = g_syncButton->rect().center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(g_syncButton, new QMouseEvent(type, centre, g_syncButton->mapToGlobal(centre),
                                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  }
  return result;
}

TEST_F(ChooserTest, InputDuringABlockingCallIsNotReplayed) {
  g_fake = lib_.Api();
  LibraryApi table = g_fake;
  table.Init_Device = &InitPostingAClick;
  api_ = WithWaitCursor(table);
  Start();
  g_syncButton = As<QPushButton>(IDC_TIME_SYNC);
  LogIn();
  QCoreApplication::processEvents();
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 0);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("zh:login_successed")});
}

}  // namespace
}  // namespace dorvane::qt::testing
