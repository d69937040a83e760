// SPDX-License-Identifier: Apache-2.0
// The panel's toggle and the core's ShowPanel keep the whole dialog on the
// screen it is on: a window that the wider dialog would push past the right
// (or bottom) edge of its screen's available area moves left (or up).
//
// These tests run twice: on the offscreen platform's one default screen, and
// (ctest's qt.TwoScreens.*) on two_screens.json, a 1280 x 1024 screen with a
// 1920 x 1080 one to its right, where the dialog once ran past the edge
// (x 433 + 1164 pixels).
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "tool/core/dialog_layout.h"
#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

class ScreenEdgeTest : public HostTest {
 protected:
  void SetUp() override {
    Start();  // one recorder: the panel starts hidden
    Forget();
    ASSERT_FALSE(dialog_->PanelShown());
  }

  QRect Frame() const { return dialog_->frameGeometry(); }
  // The frame's width and height beyond the client area's.
  QSize FrameExtra() const { return Frame().size() - dialog_->size(); }
  int WideFrameWidth() const { return DluToPixelsX(dialog_->BaseUnits(), kExpandedDialogWidth) + FrameExtra().width(); }
  int NarrowFrameWidth() const { return DluToPixelsX(dialog_->BaseUnits(), kDialogWidth) + FrameExtra().width(); }

  // Puts the window's frame there, as the user's dragging would.
  void PlaceFrameAt(QPoint topLeft) {
    dialog_->move(topLeft);
    QCoreApplication::processEvents();
    ASSERT_EQ(Frame().topLeft(), topLeft);
  }

  // Where a frame of this size starting at from ends up on a screen whose
  // available area is available: left and up as far as needed, but never
  // past the left or top edge.
  static QPoint Kept(QPoint from, QSize size, const QRect& available) {
    QPoint to = from;
    if (from.x() + size.width() > available.x() + available.width()) {
      to.setX(std::max(available.x(), available.x() + available.width() - size.width()));
    }
    if (from.y() + size.height() > available.y() + available.height()) {
      to.setY(std::max(available.y(), available.y() + available.height() - size.height()));
    }
    return to;
  }

  // The frame lies within available wherever it is small enough to.
  void ExpectOn(const QRect& available) const {
    const QRect frame = Frame();
    if (frame.width() <= available.width()) {
      EXPECT_GE(frame.left(), available.left());
      EXPECT_LE(frame.right(), available.right());
    } else {
      EXPECT_EQ(frame.left(), available.left());
    }
    if (frame.height() <= available.height()) {
      EXPECT_GE(frame.top(), available.top());
      EXPECT_LE(frame.bottom(), available.bottom());
    } else {
      EXPECT_EQ(frame.top(), available.top());
    }
  }
};

TEST_F(ScreenEdgeTest, TheToggleMovesADialogAtTheRightEdgeOfEachScreenLeftAsFarAsNeeded) {
  for (QScreen* screen : QGuiApplication::screens()) {
    SCOPED_TRACE(screen->name().toStdString());
    const QRect available = screen->availableGeometry();
    // The narrow dialog whole on the screen, 5 pixels from its right edge.
    const QPoint start(available.x() + available.width() - NarrowFrameWidth() - 5, available.y() + 10);
    PlaceFrameAt(start);
    const QSize wide(WideFrameWidth(), Frame().height());
    ASSERT_GT(start.x() + wide.width(), available.x() + available.width());  // it would reach past the edge

    Click(IDC_MORE);
    ASSERT_TRUE(dialog_->PanelShown());
    EXPECT_EQ(dialog_->width(), DluToPixelsX(dialog_->BaseUnits(), kExpandedDialogWidth));
    EXPECT_EQ(Frame().topLeft(), Kept(start, wide, available));
    ExpectOn(available);

    // Narrowed, it stays where it was moved.
    const QPoint moved = Frame().topLeft();
    Click(IDC_MORE);
    ASSERT_FALSE(dialog_->PanelShown());
    EXPECT_EQ(Frame().topLeft(), moved);
    EXPECT_EQ(Frame().width(), NarrowFrameWidth());
  }
  EXPECT_TRUE(lib_.calls.empty());
}

TEST_F(ScreenEdgeTest, TheCoresShowPanelKeepsTheDialogOnItsScreenToo) {
  QScreen* screen = QGuiApplication::screens().back();
  const QRect available = screen->availableGeometry();
  const QPoint start(available.x() + available.width() - NarrowFrameWidth() - 1, available.y());
  PlaceFrameAt(start);
  const QSize wide(WideFrameWidth(), Frame().height());

  dialog_->ShowPanel();
  ASSERT_TRUE(dialog_->PanelShown());
  EXPECT_EQ(Frame().topLeft(), Kept(start, wide, available));
  ExpectOn(available);
  // Shown already: nothing changes.
  const QRect frame = Frame();
  dialog_->ShowPanel();
  EXPECT_TRUE(dialog_->PanelShown());
  EXPECT_EQ(Frame(), frame);
}

TEST_F(ScreenEdgeTest, ADialogWithRoomToGrowStaysWhereItIs) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint start = available.topLeft() + QPoint(0, 1);
  PlaceFrameAt(start);
  if (WideFrameWidth() > available.width() || Frame().height() + 1 > available.height()) {
    GTEST_SKIP() << "the screen is smaller than the wide dialog";
  }
  Click(IDC_MORE);
  EXPECT_EQ(Frame().topLeft(), start);
}

TEST_F(ScreenEdgeTest, ADialogBelowTheBottomEdgeMovesUp) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  if (Frame().height() >= available.height()) GTEST_SKIP() << "the screen is lower than the dialog";
  // Its bottom 30 pixels below the available area (a task bar, say).
  const QPoint start(available.x(), available.y() + available.height() - Frame().height() + 30);
  PlaceFrameAt(start);
  Click(IDC_MORE);
  EXPECT_EQ(Frame().bottom(), available.bottom());
  EXPECT_EQ(Frame().topLeft(), Kept(start, QSize(WideFrameWidth(), Frame().height()), available));
  ExpectOn(available);
}

// The case that was reported: x 433 on a 1280-pixel screen, with a second
// screen to its right that the wide dialog must not reach onto.
TEST_F(ScreenEdgeTest, At433OnA1280PixelScreenTheWideDialogMovesLeftAndStaysOnThatScreen) {
  QScreen* left = QGuiApplication::screenAt(QPoint(0, 0));
  if (left == nullptr || left->availableGeometry().width() != 1280) {
    GTEST_SKIP() << "needs the 1280-pixel screen of two_screens.json";
  }
  const QRect available = left->availableGeometry();
  ASSERT_LE(WideFrameWidth(), available.width());
  PlaceFrameAt(QPoint(433, 100));
  Click(IDC_MORE);
  EXPECT_EQ(Frame().right(), available.right());
  EXPECT_EQ(Frame().top(), 100);
  EXPECT_TRUE(available.contains(Frame())) << Frame().x() << "," << Frame().width();
}

// Shown at the start (several recorders), before the dialog is: QDialog
// then places the wide dialog itself, centred within its screen.
class ScreenEdgeStartTest : public HostTest {};

TEST_F(ScreenEdgeStartTest, APanelShownBeforeTheDialogIsLeavesThePlacingToQDialog) {
  lib_.connectResult = 1;
  lib_.listed = {"ZFY-A-0001", "ZFY-B-0002"};
  StandInAdb({{"ZFY-A-0001", "device"}, {"ZFY-B-0002", "device"}});
  Start();
  ASSERT_TRUE(dialog_->PanelShown());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog_->width(), DluToPixelsX(dialog_->BaseUnits(), kExpandedDialogWidth));
  const QRect frame = dialog_->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  if (frame.width() <= available.width()) {
    EXPECT_GE(frame.left(), available.left());
    EXPECT_LE(frame.right(), available.right());
  } else {
    EXPECT_EQ(frame.left(), available.left());
  }
}

}  // namespace
}  // namespace dorvane::qt::testing
