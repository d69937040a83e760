// SPDX-License-Identifier: Apache-2.0
// Pictures of the dialog, kept in build/screenshots/ for a person to look
// at: logged in with the record read, narrow and with the extra panel, and
// the about box; then in each language the recorder chooser opened on two
// recorders, the dialog after its recorder was lost, and the box of a
// refused password.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "tool/core/texts.h"
#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

class ScreenshotTest : public HostTest {
 protected:
  // Saves the dialog as it shows now; checks the picture holds a drawn dialog.
  void Save(const QString& name) { Save(*dialog_, name); }
  void Save(QWidget& window, const QString& name) {
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size(), window.size());
    Save(picture, name);
  }
  void Save(const QPixmap& picture, const QString& name) {
    const QString dir = QStringLiteral(DORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + u'/' + name;
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    const QImage image(path);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 10u) << "a blank picture";
  }
};

TEST_F(ScreenshotTest, LoggedInWithTheRecordRead) {
  std::strcpy(lib_.record.serial, "ZFY0001");
  std::strcpy(lib_.record.user_name, "张三");
  std::strcpy(lib_.record.user_no, "100234");
  std::strcpy(lib_.record.unit_name, "城东派出所");
  std::strcpy(lib_.record.unit_no, "310101000000");
  StartWithConfig(dorvane::testing::ReadFile(DORVANE_DELIVERED_CONFIG));
  LogIn();
  Click(IDC_GET_INFO);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("登录成功。")});
  EXPECT_EQ(Text(IDC_USER_NAME), QStringLiteral("张三"));
  Save(QStringLiteral("dorvane-offscreen.png"));

  Click(IDC_MORE);
  Click(IDC_GET_ID_CODE);
  EXPECT_EQ(Text(IDC_ID_CODE), QStringLiteral("ZFY-0001"));
  Save(QStringLiteral("dorvane-offscreen-panel.png"));
}

TEST_F(ScreenshotTest, TheAboutBox) {
  Start();
  inspectBox_ = [this](QDialog& box) { Save(box, QStringLiteral("dorvane-offscreen-about.png")); };
  dialog_->SystemCommand(IDM_ABOUTBOX);
  ASSERT_EQ(boxes_.size(), 1u);
}

// --- In each language --------------------------------------------------------

// What the delivered Config.ini makes the dialog say in one language.
struct Language {
  const char* suffix;  // of the pictures' names
  int value;           // Config.ini's language
  QString ready;       // the chooser's names of adb's "device" and "unauthorized"
  QString unauthorized;
  QString login;     // the login button
  QString loggedIn;  // the box of a login
  QString lost;      // the status line after emulator-5554 went
  QString lostLog;   // the log's line of it
  QString refused;   // the box of a refused password
  QString refusedLog;
};

// Names a case by its language in the failure messages.
void PrintTo(const Language& language, std::ostream* out) { *out << language.suffix; }

const Language kLanguages[] = {
    {"zh", kLanguageChinese, QStringLiteral("就绪"), QStringLiteral("未授权"), QStringLiteral("登录"),
     QStringLiteral("登录成功。"),
     QStringLiteral("记录仪 emulator-5554 已断开，已退出登录。重新连接后点击“登录”。"),
     QStringLiteral("记录仪 emulator-5554 已断开，已退出登录"),
     QStringLiteral("登录失败：记录仪没有接受这个密码。请检查密码；如果密码正确，请重启记录仪后再试。"),
     QStringLiteral("emulator-5554：登录失败：记录仪没有接受这个密码。请检查密码；如果密码正确，请重启记录仪后再试。")},
    {"en", kLanguageEnglish, QStringLiteral("ready"), QStringLiteral("not authorized"), QStringLiteral("Log in"),
     QStringLiteral("Logged in."),
     QStringLiteral("Recorder emulator-5554 was disconnected, so you are logged out. Reconnect it, then click Log in."),
     QStringLiteral("Recorder emulator-5554 was disconnected; logged out"),
     QStringLiteral("Login failed: the recorder did not accept the password. Check the password; if it is right, "
                    "restart the recorder and try again."),
     QStringLiteral("emulator-5554: Login failed: the recorder did not accept the password. Check the password; if "
                    "it is right, restart the recorder and try again.")},
};

// The first and last column of a row of image drawn in another colour than
// the row's first column, its background: where the row's text lies; -1 for
// none.
std::pair<int, int> InkSpan(const QImage& image, const QRect& row) {
  const QRgb background = image.pixel(row.left(), row.center().y());
  int first = -1;
  int last = -1;
  for (int x = row.left(); x <= row.right(); ++x) {
    for (int y = row.top(); y <= row.bottom(); ++y) {
      if (image.pixel(x, y) == background) continue;
      if (first < 0) first = x;
      last = x;
      break;
    }
  }
  return {first, last};
}

// Runs the event loop until done() or the time is up; done()'s last answer.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QTest::qWait(10);
  return done();
}

// The share of part's pixels (every other one each way) that picture shows
// alike with part's top left at at, leaving out those within skip.
double Alike(const QImage& picture, QPoint at, const QImage& part, const QRect& skip = QRect()) {
  int same = 0;
  int all = 0;
  for (int y = 0; y < part.height(); y += 2) {
    for (int x = 0; x < part.width(); x += 2) {
      const QPoint place = at + QPoint(x, y);
      if (skip.contains(place) || !picture.rect().contains(place)) continue;
      ++all;
      if (picture.pixel(place) == part.pixel(x, y)) ++same;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(same) / all;
}

class LanguagePictureTest : public ScreenshotTest, public ::testing::WithParamInterface<Language> {
 protected:
  void StartInLanguage() {
    std::string ini = dorvane::testing::ReadFile(DORVANE_DELIVERED_CONFIG);
    const std::size_t at = ini.find("language=1");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 10, "language=" + std::to_string(GetParam().value));
    StartWithConfig(ini);
  }
  // Two recorders, one ready and one that still waits for the user to allow
  // USB debugging, and a library that selects: the chooser is offered.
  void StartWithTwo() {
    lib_.connectResult = 1;
    StandInAdb({{"emulator-5554", "device"}, {"emulator-5556", "unauthorized"}});
    StartInLanguage();
  }
  QString Picture(const char* what) const {
    return QStringLiteral("dorvane-%1-%2.png").arg(QLatin1String(what), QLatin1String(GetParam().suffix));
  }
  QStringList Entries() const {
    auto* combo = As<QComboBox>(IDC_RECORDER);
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    return entries;
  }
  // The chooser's list, opened and shown.
  QWidget* OpenChooser() {
    auto* combo = As<QComboBox>(IDC_RECORDER);
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
    return popup;
  }
  // The user picks this entry of the opened list with the mouse.
  void Pick(int row) {
    auto* combo = As<QComboBox>(IDC_RECORDER);
    QAbstractItemView* view = combo->view();
    const QRect item = view->visualRect(view->model()->index(row, combo->modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_FALSE(view->window()->isVisible());
    EXPECT_EQ(combo->currentIndex(), row);
  }
  // The log pane's last line without its time.
  QString LastLogLine() const {
    const QStringList lines = As<QPlainTextEdit>(IDC_LOG)->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return QString();
    static const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  "));
    const QRegularExpressionMatch match = time.match(lines.back());
    EXPECT_TRUE(match.hasMatch()) << lines.back().toStdString();
    return lines.back().mid(match.capturedLength());
  }
  // The whole text of a word-wrapped label fits its height: its last line's
  // descenders too.
  void ExpectWhole(int id) {
    auto* label = As<QLabel>(id);
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << Text(id).toStdString();
  }
};

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguagePictureTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.suffix); });

// The picture is the screen's, so it holds the list where it opened over
// the dialog: a grab of the dialog alone leaves the list out. It is made on
// a screen that holds the whole dialog (the full-HD run), as a user's does.
TEST_P(LanguagePictureTest, TheChooserOpensOverTheDialogWithBothRecordersWhole) {
  const Language& language = GetParam();
  StartWithTwo();
  QScreen* screen = dialog_->screen();
  if (!screen->availableGeometry().contains(dialog_->frameGeometry())) {
    GTEST_SKIP() << "the screen is smaller than the dialog; the full-HD run makes this picture";
  }
  ASSERT_TRUE(dialog_->PanelShown());
  const QStringList entries = {QStringLiteral("emulator-5554  (%1)").arg(language.ready),
                               QStringLiteral("emulator-5556  (%1)").arg(language.unauthorized)};
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(Text(IDC_LOGIN), language.login);

  auto* combo = As<QComboBox>(IDC_RECORDER);
  ASSERT_EQ(combo->currentIndex(), -1);  // none chosen yet: no entry carries a check mark
  QWidget* popup = OpenChooser();
  ASSERT_TRUE(popup->isVisible());
  // It opens at the chooser, on the screen.
  const QRect popupArea = popup->geometry();
  EXPECT_EQ(popupArea.left(), combo->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_TRUE(screen->availableGeometry().contains(popup->frameGeometry()));
  QAbstractItemView* view = combo->view();
  const QImage list = view->viewport()->grab().toImage();

  const QRect dialogArea = dialog_->geometry();
  const QRect area = dialogArea.united(popupArea);
  const QPoint origin = area.topLeft() - screen->geometry().topLeft();
  const QPixmap shot = screen->grabWindow(0, origin.x(), origin.y(), area.width(), area.height());
  ASSERT_EQ(shot.size(), area.size());
  const QImage picture = shot.toImage();
  const QPoint dialogAt = dialogArea.topLeft() - area.topLeft();
  const QPoint popupAt = popupArea.topLeft() - area.topLeft();
  const QImage dialogAlone = dialog_->grab().toImage();
  // The list shows whole where it opened, the dialog around it, and the list
  // is not what the dialog shows there.
  EXPECT_GT(Alike(picture, popupAt, popup->grab().toImage()), 0.98);
  EXPECT_GT(Alike(picture, dialogAt, dialogAlone, QRect(popupAt, popupArea.size())), 0.98);
  EXPECT_LT(Alike(picture, popupAt, dialogAlone.copy(QRect(popupAt - dialogAt, popupArea.size()))), 0.9);
  Save(shot, Picture("chooser-open"));

  // Each entry shows its whole text: its row reads as it does in a list far
  // wider than any entry, where nothing is cut or elided.
  popup->resize(popup->width() + 400, popup->height());
  QCoreApplication::processEvents();
  const QImage wide = view->viewport()->grab().toImage();
  ASSERT_GT(wide.width(), list.width());
  for (int row = 0; row < combo->count(); ++row) {
    SCOPED_TRACE(entries.value(row).toStdString());
    const QRect item = view->visualRect(view->model()->index(row, combo->modelColumn()));
    const auto [first, last] = InkSpan(wide, item & wide.rect());
    ASSERT_GE(first, 0) << "an empty row";
    EXPECT_LT(last, list.width() - 2);
    const QRect text(0, item.top(), last + 1, item.height());
    EXPECT_EQ(list.copy(text), wide.copy(text));
  }
  combo->hidePopup();
  EXPECT_TRUE(boxes_.empty());
}

// The watch of adb's listing, on the dialog's own timer, finds the recorder
// gone: logged out, said on the status line and in the log, without a box.
TEST_P(LanguagePictureTest, ALostRecorderLogsOutAndSaysSo) {
  const Language& language = GetParam();
  StartWithTwo();
  OpenChooser();
  Pick(0);
  LogIn();
  ASSERT_EQ(Text(IDC_CONNECTED), QStringLiteral("emulator-5554"));
  ASSERT_EQ(BoxTexts(), QStringList{language.loggedIn});

  StandInAdb({{"emulator-5556", "unauthorized"}});
  ASSERT_TRUE(WaitFor([this] { return !Text(IDC_STATUS).isEmpty(); }, 5000)) << "no tick noticed the loss";
  EXPECT_EQ(Text(IDC_STATUS), language.lost);
  ExpectWhole(IDC_STATUS);
  EXPECT_EQ(LastLogLine(), language.lostLog);
  QScrollBar* scroll = As<QPlainTextEdit>(IDC_LOG)->verticalScrollBar();
  EXPECT_EQ(scroll->value(), scroll->maximum());  // the last line is in view
  EXPECT_TRUE(Enabled(IDC_LOGIN));
  EXPECT_FALSE(Enabled(IDC_LOGOUT));
  EXPECT_FALSE(Enabled(IDC_GET_INFO));
  EXPECT_EQ(Text(IDC_CONNECTED), QString());
  EXPECT_FALSE(dialog_->windowTitle().contains(QStringLiteral("emulator-5554")));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("emulator-5556  (%1)").arg(language.unauthorized)});
  EXPECT_EQ(boxes_.size(), 1u);  // the login's only
  Save(Picture("lost"));
}

// Init_Device refuses at once and the recorder stays listed: the box names
// the password, not the cable.
TEST_P(LanguagePictureTest, ARefusedPasswordIsNamedInItsBox) {
  const Language& language = GetParam();
  lib_.connectResult = 1;
  lib_.init = {false, 2};
  StandInAdb({{"emulator-5554", "device"}});
  StartInLanguage();
  inspectBox_ = [this](QDialog& box) { Save(box, Picture("wrong-password")); };
  LogIn(QStringLiteral("654321"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, language.refused);
  EXPECT_EQ(lib_.CountOf("Init_Device"), 1);
  EXPECT_TRUE(Enabled(IDC_LOGIN));
  EXPECT_EQ(Text(IDC_STATUS), QString());
  EXPECT_EQ(LastLogLine(), language.refusedLog);
  EXPECT_FALSE(As<QPlainTextEdit>(IDC_LOG)->toPlainText().contains(QStringLiteral("654321")));
}

}  // namespace
}  // namespace dorvane::qt::testing
