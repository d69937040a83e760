// SPDX-License-Identifier: Apache-2.0
// The wait cursor is up exactly while a library call runs.
#include <QApplication>
#include <QCursor>

#include "host_fixture.h"
#include "tool/qt/wait_cursor.h"

namespace dorvane::qt::testing {
namespace {

std::vector<int> g_cursorsSeen;  // the override cursor's shape in each call, -1 for none
LibraryApi g_fake;

int OverrideShape() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor == nullptr ? -1 : static_cast<int>(cursor->shape());
}

unsigned char InitDevice(const char* password, std::uint16_t* retCode) {
  g_cursorsSeen.push_back(OverrideShape());
  return g_fake.Init_Device(password, retCode);
}

unsigned char ZfyDevices(std::int32_t* count, char** list) {
  g_cursorsSeen.push_back(OverrideShape());
  return g_fake.ZFY_Devices(count, list);
}

class WaitCursorTest : public HostTest {
 protected:
  void SetUp() override {
    g_cursorsSeen.clear();
    g_fake = lib_.Api();
    LibraryApi recording = g_fake;
    recording.Init_Device = &InitDevice;
    recording.ZFY_Devices = &ZfyDevices;
    api_ = WithWaitCursor(recording);
  }
};

TEST_F(WaitCursorTest, LibraryCallsRunUnderTheWaitCursorAndMessageBoxesDoNot) {
  Start();  // lists the devices once
  EXPECT_EQ(g_cursorsSeen, std::vector<int>{Qt::WaitCursor});
  EXPECT_EQ(OverrideShape(), -1);

  LogIn();
  EXPECT_EQ(g_cursorsSeen, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("zh:login_successed"));
  EXPECT_FALSE(boxes_[0].waitCursor);
  EXPECT_EQ(OverrideShape(), -1);
  EXPECT_EQ(lib_.Functions(), (std::vector<std::string>{"ZFY_Connect", "ZFY_Devices", "Init_Device"}));

  // The release at the end goes through the table too.
  Destroy();
  EXPECT_EQ(lib_.CountOf("Release_Device"), 1);
  EXPECT_EQ(OverrideShape(), -1);
}

}  // namespace
}  // namespace dorvane::qt::testing
