// SPDX-License-Identifier: Apache-2.0
// The board's window over the mixed fleet, offscreen, in both languages:
// every row with its texts, the bars drawn, the buttons as the core allows
// them, a picture of each language in build/screenshots/; and the user's
// selection, kept by serial while rows come and go, reaching the core's
// commands.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mixed_fleet.h"
#include "temp_dir.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/board_bar_delegate.h"
#include "tool/qt/board_window.h"

namespace dorvane::qt::testing {
namespace {

using board::BoardColumn;
using board::BoardCommand;
using board::testing::MixedFleet;
namespace mixed = board::testing::mixed;

// Shows a BoardWindow over a simulated fleet and compares its widgets with what the core reports,
// so that most expected texts come from the core in the language under test. A test calls Open
// first, since Stage works through the window's core, and Stage then brings the fleet to its mixed
// state with one job held. ReleaseHeld lets that job finish. Changes to the fleet's devices are
// followed by SendListing and then by Pump, which runs the event loop until the window has caught
// up.
int Column(BoardColumn column) { return static_cast<int>(column); }

// The wait runs the event loop, so posted tasks and timers go on meanwhile. After 10 s without
// success it returns false, which the callers turn into a failure.
bool Pump(const std::function<bool()>& until) { return QTest::qWaitFor(until, 10000); }

// How many pixels of the image are near the colour.
int PixelsNear(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The distance is the sum of the three channel differences, which allows for slight shading.
      // Against (217, 83, 79), a pixel of (210, 90, 85) is 7 + 7 + 6 = 20 away and counts, while
      // (217, 100, 95) is 33 away and does not.
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) < 30) {
        ++count;
      }
    }
  }
  return count;
}

class BoardWindowTest : public ::testing::Test {
 protected:
  void Open(int language) {
    // The audit goes into the test's own temporary folder, so the history starts without rows from
    // another test.
    window_ = std::make_unique<BoardWindow>(fleet_.Parts(dir_.File("audit.db")),
                                            board::BoardSetup{DORVANE_DELIVERED_CONFIG, language, "123456"});
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void Stage() {
    const velkor::Status staged = fleet_.Stage(window_->Core(), Pump);
    ASSERT_TRUE(staged.ok()) << staged.ToString();
  }
  // Finds a row by the serial in column 0, so it holds wherever the row has moved. A missing
  // serial is recorded as a failure, and the root item is returned in place of null so that
  // callers can still dereference the result.
  QTreeWidgetItem* Row(const std::string& serial) const {
    QTreeWidget* list = window_->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0) == FromAnsi(serial)) return list->topLevelItem(i);
    }
    ADD_FAILURE() << "no row " << serial;
    return list->invisibleRootItem();
  }
  // The cell as drawn on the screen.
  QImage Cell(const std::string& serial, BoardColumn column) const {
    QTreeWidget* list = window_->List();
    const QRect area = list->visualItemRect(Row(serial));
    const int x = list->header()->sectionViewportPosition(Column(column));
    // The row gives the vertical extent and the header section the horizontal one. Both are in
    // viewport coordinates, so the grab is made on the viewport and not on the list, whose origin
    // includes the header and frame.
    const QRect cell(x, area.y(), list->header()->sectionSize(Column(column)), area.height());
    return list->viewport()->grab(cell).toImage();
  }
  void Select(const std::set<std::string>& serials) {
    QTreeWidget* list = window_->List();
    // Clearing first makes the selection exactly the given serials, whatever was selected before.
    list->clearSelection();
    for (const std::string& serial : serials) Row(serial)->setSelected(true);
  }
  std::set<std::string> Selected() const {
    std::set<std::string> serials;
    for (QTreeWidgetItem* item : window_->List()->selectedItems()) serials.insert(ToAnsi(item->text(0)));
    return serials;
  }

  velkor::testing::TempDir dir_;
  MixedFleet fleet_;
  // Declared last and so destroyed first, while the fleet whose parts it was given and the folder
  // of its audit file still exist.
  std::unique_ptr<BoardWindow> window_;
};

class BoardLanguageTest : public BoardWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoardLanguageTest, TheMixedFleetIsDrawnAsTheCoreSaysWithBarsAndButtons) {
  Open(GetParam());
  Stage();
  board::CFleetBoard& core = window_->Core();
  QTreeWidget* list = window_->List();

  for (int c = 0; c < static_cast<int>(board::kBoardColumnCount); ++c) {
    EXPECT_EQ(list->headerItem()->text(c), FromAnsi(core.ColumnTitle(static_cast<BoardColumn>(c)))) << c;
  }
  const std::vector<board::BoardLine> lines = core.Lines();
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(MixedFleet::Serials().size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Rows are matched by position, so this checks the order of the list as well as its texts.
    QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(i));
    for (std::size_t c = 0; c < board::kBoardColumnCount; ++c) {
      EXPECT_EQ(item->text(static_cast<int>(c)), FromAnsi(lines[i].cells[c])) << lines[i].serial << " column " << c;
    }
  }
  // The bars: the low battery in the warning colour, a full one in the
  // style's own, a row without a figure as plain text.
  const QColor warning(0xd9, 0x53, 0x4f);
  EXPECT_GT(PixelsNear(Cell(mixed::kLowBattery, BoardColumn::kBattery), warning), 10);
  // The same colour must be absent from the full battery's cell, or the check above could pass on
  // something that every row draws.
  EXPECT_EQ(PixelsNear(Cell(mixed::kReady, BoardColumn::kBattery), warning), 0);
  const QColor highlight = list->palette().color(QPalette::Highlight);
  EXPECT_GT(PixelsNear(Cell(mixed::kReady, BoardColumn::kBattery), highlight), 50) << "96 % is a long bar";
  // An invalid QVariant means that no percentage was set at all, which is different from a battery
  // at 0 %.
  EXPECT_EQ(Row(mixed::kOffline)->data(Column(BoardColumn::kBattery), BarDelegate::kPercentRole), QVariant());
  EXPECT_EQ(Row(mixed::kLowBattery)->data(Column(BoardColumn::kBattery), BarDelegate::kPercentRole).toInt(),
            mixed::kLowBatteryPercent);
  EXPECT_NE(Row(mixed::kUndocked)->background(0), Row(mixed::kReady)->background(0)) << "an undocked row stands apart";

  // A job waits on the held recorder: only Cancel and Clear undocked go.
  for (BoardCommand command : BoardWindow::kCommands) {
    // The loop only shows that the window agrees with the core. The two fixed expectations after
    // it pin one enabled and one disabled button, so a core that gave the same answer for every
    // command would not pass.
    QPushButton* button = window_->CommandButton(command);
    EXPECT_EQ(button->text(), FromAnsi(core.CommandLabel(command)));
    EXPECT_EQ(button->isEnabled(), core.CanRun(command)) << button->text().toStdString();
  }
  EXPECT_TRUE(window_->CommandButton(BoardCommand::kCancel)->isEnabled());
  EXPECT_FALSE(window_->CommandButton(BoardCommand::kAssign)->isEnabled());
  EXPECT_EQ(window_->AllRows()->text(), FromAnsi(core.AllRowsLabel()));
  EXPECT_EQ(window_->StatusLine()->text(), FromAnsi(core.StatusText()));
  // Beside it, the counts as the rows stand: seven docked (one undocked),
  // five of them ready (not the unauthorized or the offline one).
  EXPECT_EQ(window_->Summary()->text(), GetParam() == kLanguageChinese ? QStringLiteral(u"已连接 7 台，就绪 5 台")
                                                                       : QStringLiteral(u"7 docked, 5 ready"));
  EXPECT_EQ(window_->SinceOn()->text(), FromAnsi(core.Texts().Text(board::text::kHistSince)));
  EXPECT_EQ(window_->UntilOn()->text(), FromAnsi(core.Texts().Text(board::text::kHistUntil)));
  EXPECT_EQ(window_->windowTitle(), FromAnsi(core.Caption()));

  const QString dir = QStringLiteral(DORVANE_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString path = dir + (GetParam() == kLanguageChinese ? QStringLiteral("/board_zh.png") : QStringLiteral("/board_en.png"));
  ASSERT_TRUE(window_->grab().save(path, "PNG")) << path.toStdString();

  // The held job is released only after the picture is saved, so the picture shows a board with
  // work under way.
  fleet_.ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return !core.JobUnderWay(); }));
  EXPECT_TRUE(window_->CommandButton(BoardCommand::kAssign)->isEnabled()) << "the buttons follow the job's end";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, BoardLanguageTest, ::testing::Values(kLanguageChinese, kLanguageEnglish),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest builds the test names from these strings and accepts only
                           // letters, digits and underscores in them.
                           return info.param == kLanguageChinese ? std::string("Chinese") : std::string("English");
                         });

TEST_F(BoardWindowTest, TheSelectionFollowsItsSerialsAndIsWhatACommandWorksOn) {
  Open(kLanguageEnglish);
  Stage();
  fleet_.ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return !window_->Core().JobUnderWay(); }));
  Select({mixed::kReadyToo, mixed::kUnassigned});
  // NoUpdate moves the current item and leaves the selection alone; without it the call could
  // replace the two selected rows with one.
  window_->List()->setCurrentItem(Row(mixed::kUnassigned), 0, QItemSelectionModel::NoUpdate);

  fleet_.Devices().Add("ZFY23A0009");  // docked: a row more
  fleet_.SendListing();
  // The staged fleet has eight rows and the new recorder makes nine. Clearing the undocked one
  // brings the list back to eight, so the selection is checked after both a growth and a
  // shrinkage.
  ASSERT_TRUE(Pump([&] { return window_->List()->topLevelItemCount() == 9; }));
  EXPECT_EQ(Selected(), (std::set<std::string>{mixed::kReadyToo, mixed::kUnassigned}));
  window_->CommandButton(BoardCommand::kClearGone)->click();  // a row fewer
  ASSERT_EQ(window_->List()->topLevelItemCount(), 8);
  EXPECT_EQ(Selected(), (std::set<std::string>{mixed::kReadyToo, mixed::kUnassigned}));
  EXPECT_EQ(window_->List()->currentItem(), Row(mixed::kUnassigned));

  // The button is waited for, since a click on a disabled button does nothing and the counts below
  // would then be wrong.
  ASSERT_TRUE(Pump([&] { return window_->CommandButton(BoardCommand::kSyncClock)->isEnabled(); }));
  window_->CommandButton(BoardCommand::kSyncClock)->click();
  ASSERT_TRUE(Pump([&] { return !window_->Core().JobUnderWay(); }));
  // Two selected and two unselected recorders are compared. The ready one stays at 0 + 0 = 0, each
  // selected one reaches 0 + 1 = 1, and the waiting one stays at the 1 + 0 from its staged job, so
  // a command that ran on all rows would show up here.
  for (const std::string serial : {mixed::kReady, mixed::kReadyToo, mixed::kUnassigned, mixed::kWaiting}) {
    const bool chosen = serial == mixed::kReadyToo || serial == mixed::kUnassigned;
    const int before = serial == mixed::kWaiting ? 1 : 0;  // its staged job went on once released
    EXPECT_EQ(fleet_.Devices().Get(serial).clockSyncs, before + (chosen ? 1 : 0)) << serial;
  }
}

TEST_F(BoardWindowTest, TheHistoryPaneAsksWithItsFilterAndShowsTheAudit) {
  Open(kLanguageEnglish);
  Stage();
  board::CFleetBoard& core = window_->Core();
  QTreeWidget* history = window_->History();
  EXPECT_FALSE(window_->ExportButton()->isEnabled()) << "nothing to export yet";

  // The serial is put in before the button is clicked, and the two rows expected are those of this
  // one recorder, although other recorders have been worked on too.
  window_->RecorderFilter()->setText(QString::fromLatin1(mixed::kUndocked));
  window_->HistoryButton()->click();
  ASSERT_TRUE(Pump([&] { return history->topLevelItemCount() == 2; })) << "its clock sync, started and done";
  for (int i = 0; i < 2; ++i) {
    const std::vector<std::string>& line = core.HistoryLines()[static_cast<std::size_t>(i)];
    for (std::size_t c = 0; c < line.size(); ++c) {
      EXPECT_EQ(history->topLevelItem(i)->text(static_cast<int>(c)), FromAnsi(line[c]));
    }
  }
  EXPECT_EQ(history->headerItem()->text(0), FromAnsi(core.HistoryTitles()[0]));
  EXPECT_TRUE(window_->ExportButton()->isEnabled());

  // Since tomorrow: none.
  QDateTimeEdit* since = window_->Since();
  // The date counts only while its box is ticked, and the next line checks that ticking it opens
  // the field for editing.
  window_->SinceOn()->setChecked(true);
  ASSERT_TRUE(since->isEnabled());
  // Everything in the audit was written during this test, so a start one day ahead leaves no row,
  // and the export button must go off again with the emptied list.
  since->setDateTime(QDateTime::currentDateTime().addDays(1));
  window_->HistoryButton()->click();
  ASSERT_TRUE(Pump([&] { return history->topLevelItemCount() == 0; }));
  EXPECT_FALSE(window_->ExportButton()->isEnabled());
}

TEST_F(BoardWindowTest, TheSummaryFollowsTheRowsAsTheyComeAndGo) {
  Open(kLanguageEnglish);
  Stage();
  EXPECT_EQ(window_->Summary()->text(), QStringLiteral("7 docked, 5 ready"));
  fleet_.Devices().Remove(mixed::kReady);
  fleet_.SendListing();
  // The removed recorder was docked and ready, so both counts fall by one. Its row need not be
  // cleared first, as undocked rows are not counted.
  ASSERT_TRUE(Pump([&] { return window_->Summary()->text() == QStringLiteral("6 docked, 4 ready"); }))
      << window_->Summary()->text().toStdString();
  fleet_.Devices().Add("ZFY23A0009");
  fleet_.SendListing();
  // Docked at once, ready once its values are read.
  ASSERT_TRUE(Pump([&] { return window_->Summary()->text() == QStringLiteral("7 docked, 5 ready"); }))
      << window_->Summary()->text().toStdString();
}

TEST_F(BoardWindowTest, TheFileDialogsOfferTheFileTypesInTheUsersLanguage) {
  Open(kLanguageChinese);
  std::vector<QStringList> offered;
  QTimer look;
  // Each Choose call blocks in its modal dialog, so the timer has to be running beforehand and
  // fires inside the dialog's own event loop. Rejecting the dialog lets the call return nullopt,
  // and the filters are noted before that, once for each dialog.
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      offered.push_back(files->nameFilters());
      files->reject();
    }
  });
  look.start(20);
  EXPECT_EQ(window_->ChooseRosterFile(), std::nullopt);
  EXPECT_EQ(window_->ChooseExportFile(), std::nullopt);
  const QStringList expected = {QStringLiteral(u"CSV 文件 (*.csv)"), QStringLiteral(u"所有文件 (*)")};
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], expected);
  EXPECT_EQ(offered[1], expected);
}

TEST_F(BoardWindowTest, PostedTasksRunLaterInOrderAndNotAfterTheWindowIsGone) {
  Open(kLanguageEnglish);
  std::vector<int> ran;
  window_->Post([&] { ran.push_back(1); });
  // Post is called from a second thread as well. The join before the checks fixes the order of the
  // two calls, so the expected result is 1 and then 2.
  std::thread other([&] { window_->Post([&] { ran.push_back(2); }); });
  other.join();
  EXPECT_TRUE(ran.empty()) << "never inside Post";
  ASSERT_TRUE(Pump([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  window_->Post([&] { ran.push_back(3); });
  // The window goes before the event loop has had a chance to run the third task. Events are then
  // processed on purpose, since a task still queued would run here and make the size 3.
  window_.reset();
  QApplication::processEvents();
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(BoardWindowTest, FilesAreReadAndWrittenWholeOrTheSystemSaysWhyNot) {
  Open(kLanguageEnglish);
  const std::string path = dir_.File("roster.csv");
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The seven bytes are a, comma, b, CR, LF, zero and x; reading them back equal shows that line
  // ends are not translated and nothing is cut off.
  ASSERT_TRUE(window_->WriteFile(path, std::string("a,b\r\n\0x", 7)).ok());
  EXPECT_EQ(window_->ReadFile(path).value(), std::string("a,b\r\n\0x", 7));
  const velkor::Result<std::string> missing = window_->ReadFile(dir_.File("none.csv"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().cause(), velkor::Cause::kSystem);
  EXPECT_THAT(missing.status().message(), ::testing::HasSubstr("none.csv"));
  // The folders of this path do not exist and the write must not create them; the message has to
  // name the file, as it does for the failed read.
  const velkor::Status unwritable = window_->WriteFile(dir_.File("no/such/folder/x.csv"), "x");
  EXPECT_EQ(unwritable.cause(), velkor::Cause::kSystem);
  EXPECT_THAT(unwritable.message(), ::testing::HasSubstr("x.csv"));
  // The time is built from local date parts and turned back into local text, so the expected
  // string does not depend on the machine's time zone.
  EXPECT_EQ(window_->LocalTimeText(QDateTime(QDate(2026, 1, 31), QTime(17, 26, 11)).toMSecsSinceEpoch()),
            "2026-01-31 17:26:11");
}

}  // namespace
}  // namespace dorvane::qt::testing
