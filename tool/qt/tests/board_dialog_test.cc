// SPDX-License-Identifier: Apache-2.0
// The dialog's side of the board: its button opens one board window beside
// the dialog (a second click brings the same one up, a closed one is made
// anew), and the scripted run's board and boardshot steps.
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "host_fixture.h"
#include "tool/qt/automation.h"
#include "tool/qt/board_window.h"

namespace dorvane::qt::testing {
namespace {

using Kind = AutomationStep::Kind;

// Drives the fleet board from the dialog, first by clicks on its controls and then by a script.
// OpenBoard brings the dialog's button into reach and clicks it, and dialog_->Board() gives the
// window that results, or null when there is none. Start must have run before either. The first
// test follows one board through opening, reuse, closing and the dialog's end, and the second
// compares parsed steps and then plays a script whose first step must fail.
class BoardDialogTest : public HostTest {
 protected:
  void OpenBoard() {
    // IDC_MORE is clicked only while the board button is hidden, so the helper works whether or
    // not the panel is already showing.
    if (!Control(IDC_FLEET_BOARD)->isVisible()) Click(IDC_MORE);
    Click(IDC_FLEET_BOARD);
  }
};

TEST_F(BoardDialogTest, TheButtonOpensOneBoardAndASecondClickBringsItUp) {
  Start();
  OpenBoard();
  // A QPointer turns null when its object is destroyed, which is what the checks after close and
  // Destroy rely on; a plain pointer would dangle there.
  QPointer<BoardWindow> board = dialog_->Board();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(board->isWindow()) << "a window of its own, not a control of the dialog";
  EXPECT_EQ(board->windowTitle(), FromAnsi(board->Core().Caption()));
  EXPECT_EQ(board->Core().Texts().language(), kLanguageChinese);

  auto* languages = As<QComboBox>(IDC_LANGUAGE);
  languages->setCurrentIndex(1);  // English, as the user chooses it
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
  // has to emit it itself.
  emit languages->activated(1);
  OpenBoard();
  EXPECT_EQ(dialog_->Board(), board.data());
  EXPECT_EQ(dialog_->findChildren<BoardWindow*>().size(), 1);
  EXPECT_EQ(board->Core().Texts().language(), kLanguageEnglish) << "brought up in the dialog's language";

  board->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return board.isNull(); })) << "a closed board is destroyed";
  EXPECT_EQ(dialog_->Board(), nullptr);
  OpenBoard();
  ASSERT_NE(dialog_->Board(), nullptr);
  board = dialog_->Board();
  Destroy();
  EXPECT_TRUE(board.isNull()) << "the dialog takes its board along";
}

TEST_F(BoardDialogTest, AScriptOpensTheBoardAndSavesItsPicture) {
  std::string error;
  const auto parsed = ParseAutomation("board;boardshot=shots/b.png", &error);
  ASSERT_TRUE(parsed.has_value()) << error;
  EXPECT_EQ(*parsed, (std::vector<AutomationStep>{{Kind::kOpenBoard, IDC_FLEET_BOARD, 0, ""},
                                                  {Kind::kBoardShot, 0, 0, "shots/b.png"}}));
  for (const char* bad : {"boardshot=", "board=1"}) EXPECT_FALSE(ParseAutomation(bad, &error).has_value()) << bad;

  Start();
  QStringList reports;
  const std::string early = dir_.File("early.png");
  const std::string path = dir_.File("shots/board.png");
  // The first boardshot comes before board and fails, yet the two later steps still run. The run
  // therefore ends as failed although the second picture is written.
  Automation automation(*dialog_, ParseAutomation("boardshot=" + early + ";board;boardshot=" + path, &error).value(),
                        [&](const QString& line) { reports << line; }, 10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return automation.Finished(); }, 10000));
  EXPECT_TRUE(automation.Failed()) << "a picture of a board not open yet";
  EXPECT_THAT(reports, ::testing::Contains(QStringLiteral("failed: no fleet board is open")));
  ASSERT_NE(dialog_->Board(), nullptr) << "the panel was shown and the button clicked";
  EXPECT_FALSE(QImage(FromAnsi(path)).isNull());
  EXPECT_EQ(QImage(FromAnsi(path)).size(), dialog_->Board()->size());
}

}  // namespace
}  // namespace dorvane::qt::testing
