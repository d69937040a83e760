// Pictures of the dialog, logged in with the record read, kept in
// build/screenshots/ for a person to look at: the narrow dialog, the one
// with the extra panel, and the about box.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cstring>
#include <set>

#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

class ScreenshotTest : public HostTest {
 protected:
  // Saves the dialog as it shows now; checks the picture holds a drawn dialog.
  void Save(const QString& name) { Save(*dialog_, name); }
  void Save(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(DORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size(), window.size());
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

}  // namespace
}  // namespace dorvane::qt::testing
