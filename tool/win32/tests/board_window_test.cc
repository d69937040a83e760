// SPDX-License-Identifier: Apache-2.0
// The fleet board's window as Windows (here wine) runs it, over the mixed
// fleet of eight recorders (tool/board/tests/mixed_fleet.h) with the
// Windows Config.ini (code page 936): what the list, the buttons and the
// status line show is what the board says, in both languages; the user's
// selection stays on its recorders when rows go; the commands reach the
// rows chosen; one board at a time. Needs a screen: run_on_display.sh
// gives it one. When DORVANE_BOARD_PICTURES names a folder, each language's
// board is pictured there (board_zh.bmp, board_en.bmp).
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "board_window_stand_ins.h"
#include "mixed_fleet.h"
#include "tool/core/texts.h"
#include "tool/win32/board_window.h"
#include "platform/win32/windows_error.h"
#include "tool/win32/report_list.h"
#include "window_picture.h"

namespace dorvane::win32::testing {
namespace {

using board::BoardColumn;
using board::BoardCommand;
using board::CFleetBoard;
using board::testing::MixedFleet;
namespace mixed = board::testing::mixed;

constexpr char kPassword[] = "123456";

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = GetWindowTextA(window, &text[0], static_cast<int>(text.size()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::string ColumnTitle(HWND list, int column) {
  char title[256] = {};
  LVCOLUMNA entry{};
  entry.mask = LVCF_TEXT;
  entry.pszText = title;
  entry.cchTextMax = sizeof title;
  SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
  return title;
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

int ItemOf(HWND list, const std::string& serial) {
  for (int item = 0; item < ItemCount(list); ++item) {
    if (CellText(list, item, 0) == serial) return item;
  }
  return -1;
}

void Select(HWND list, int item) {
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

std::string TempFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

class BoardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audit_ = TempFolder() + "board-window-test-" + std::to_string(GetCurrentProcessId()) + ".db";
    DeleteFileA(audit_.c_str());
  }
  void TearDown() override {
    BoardWindow::CloseCurrent();
    Pump();
    for (const char* end : {"", "-wal", "-shm"}) DeleteFileA((audit_ + end).c_str());
  }

  HWND Open(int language) {
    ++partsMade_;
    const velkor::Result<HWND> opened = BoardWindow::OpenOrRaise(
        GetModuleHandleA(nullptr), {DORVANE_WINDOWS_CONFIG, language, kPassword}, [this] { return fleet_.Parts(audit_); });
    EXPECT_TRUE(opened.ok()) << opened.status().ToString();
    return opened.ok() ? opened.value() : nullptr;
  }

  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // Runs the window's messages until done() holds, at most 20 s (a bound
  // against hangs only).
  static bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 20000;
    for (;;) {
      Pump();
      if (done()) return true;
      if (GetTickCount64() >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  CFleetBoard& Board() { return BoardWindow::Current()->Board(); }
  HWND Item(int id) { return BoardWindow::Current()->Item(id); }
  HWND List() { return Item(board_ids::kList); }
  void Click(int id) {
    SendMessageA(Item(id), BM_CLICK, 0, 0);
    Pump();
  }
  bool AllRead() {
    return PumpUntil([this] {
      if (Board().Model().Rows().size() != MixedFleet::Serials().size()) return false;
      for (const board::BoardRow& row : Board().Model().Rows()) {
        if (row.reading) return false;
      }
      return !Board().JobUnderWay();
    });
  }

  // What the window shows is what the board says, cell by cell.
  void ExpectWindowShowsTheBoard() {
    CFleetBoard& board = Board();
    EXPECT_EQ(WindowText(BoardWindow::Current()->Handle()), board.Caption());
    for (std::size_t column = 0; column < board::kBoardColumnCount; ++column) {
      EXPECT_EQ(ColumnTitle(List(), static_cast<int>(column)), board.ColumnTitle(static_cast<BoardColumn>(column)))
          << "column " << column;
    }
    const std::vector<board::BoardLine> lines = board.Lines();
    ASSERT_EQ(ItemCount(List()), static_cast<int>(lines.size()));
    for (std::size_t item = 0; item < lines.size(); ++item) {
      for (std::size_t column = 0; column < board::kBoardColumnCount; ++column) {
        EXPECT_EQ(CellText(List(), static_cast<int>(item), static_cast<int>(column)), lines[item].cells[column])
            << lines[item].serial << " column " << column;
      }
    }
    for (BoardCommand command : kBoardCommands) {
      const HWND button = Item(CommandId(command));
      EXPECT_EQ(WindowText(button), board.CommandLabel(command));
      EXPECT_EQ(IsWindowEnabled(button) != FALSE, board.CanRun(command)) << WindowText(button);
    }
    EXPECT_EQ(WindowText(Item(board_ids::kAllRows)), board.AllRowsLabel());
    EXPECT_EQ(WindowText(Item(board_ids::kStatus)), board.StatusText());
    EXPECT_EQ(WindowText(Item(board_ids::kSummary)), board::FleetSummary(board.Model().Rows(), board.Texts()));
    EXPECT_EQ(WindowText(Item(board_ids::kSinceLabel)), board.Texts().Text(board::text::kHistSince));
    EXPECT_EQ(WindowText(Item(board_ids::kUntilLabel)), board.Texts().Text(board::text::kHistUntil));
  }

  // Runs the thread's messages as the main dialog's modal loop does: each
  // goes to the thread's message filter first.
  static void PumpAsTheDialogDoes() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (CallMsgFilterA(&message, MSGF_DIALOGBOX)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // Presses Tab (with Shift when back) on the control that has the focus;
  // the id of the control that has it then.
  int Tab(bool back) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE shift = keys[VK_SHIFT];
    keys[VK_SHIFT] = back ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    PostMessageA(GetFocus(), WM_KEYUP, VK_TAB, 1);
    PumpAsTheDialogDoes();
    keys[VK_SHIFT] = shift;
    SetKeyboardState(keys);
    const HWND focus = GetFocus();
    // A date picker's focus may sit on its own part.
    for (HWND control = focus; control != nullptr; control = GetParent(control)) {
      if (GetParent(control) == BoardWindow::Current()->Handle()) return GetDlgCtrlID(control);
    }
    return 0;
  }

  MixedFleet fleet_;
  std::string audit_;
  int partsMade_ = 0;
};

struct LanguageCase {
  int language;
  const char* name;
  std::u16string caption;  // the window's caption as the user reads it
  std::u16string waiting;  // words of the waiting row's phase
  std::u16string summary;  // the docked and ready counts of the staged fleet
};

class BoardLanguageTest : public BoardWindowTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(BoardLanguageTest, TheMixedFleetShowsAsTheBoardSaysInTheUsersLanguage) {
  const LanguageCase& c = GetParam();
  ASSERT_NE(Open(c.language), nullptr);
  const velkor::Status staged = fleet_.Stage(Board(), PumpUntil);
  ASSERT_TRUE(staged.ok()) << staged.message();
  ExpectWindowShowsTheBoard();
  // The code page 936 bytes read as the language's words.
  EXPECT_EQ(FromCp936(WindowText(BoardWindow::Current()->Handle())), c.caption);
  // Seven docked (one undocked), five ready (not the unauthorized or the
  // offline one).
  EXPECT_EQ(FromCp936(WindowText(Item(board_ids::kSummary))), c.summary);
  const int waiting = ItemOf(List(), mixed::kWaiting);
  ASSERT_GE(waiting, 0);
  const std::u16string progress =
      FromCp936(CellText(List(), waiting, static_cast<int>(BoardColumn::kProgress)));
  EXPECT_NE(progress.find(c.waiting), std::u16string::npos) << ToUtf8(progress);
  EXPECT_EQ(Board().Lines()[static_cast<std::size_t>(ItemOf(List(), mixed::kUndocked))].look, board::LineLook::kGone);
  // A recorder's own words show as it holds them, in either language.
  EXPECT_EQ(FromCp936(CellText(List(), ItemOf(List(), mixed::kReady), static_cast<int>(BoardColumn::kUserName))),
            u"张伟");

  // The history of what the board did: the clock sync of the undocked one.
  Click(board_ids::kShowHistory);
  ASSERT_TRUE(PumpUntil([this] { return !Board().HistoryLines().empty(); }));
  const HWND history = Item(board_ids::kHistoryList);
  ASSERT_EQ(ItemCount(history), static_cast<int>(Board().HistoryLines().size()));
  for (std::size_t item = 0; item < Board().HistoryLines().size(); ++item) {
    const std::vector<std::string>& cells = Board().HistoryLines()[item];
    for (std::size_t column = 0; column < cells.size(); ++column) {
      EXPECT_EQ(CellText(history, static_cast<int>(item), static_cast<int>(column)), cells[column]);
    }
  }

  if (const char* folder = std::getenv("DORVANE_BOARD_PICTURES")) {
    EXPECT_TRUE(PictureWindow(BoardWindow::Current()->Handle(), std::string(folder) + "\\board_" + c.name + ".bmp"));
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, BoardLanguageTest,
                         ::testing::Values(LanguageCase{kLanguageChinese, "zh", u"记录仪总览", u"velkorctl",
                                                        u"已连接 7 台，就绪 5 台"},
                                           LanguageCase{kLanguageEnglish, "en", u"Fleet board", u"velkorctl",
                                                        u"7 docked, 5 ready"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST_F(BoardWindowTest, TheSelectionStaysOnItsRecorderAndCommandsGoToTheChosenRows) {
  fleet_.ReleaseHeld();  // no claim held elsewhere: the jobs below run through
  ASSERT_NE(Open(kLanguageEnglish), nullptr);
  fleet_.SendListing();
  ASSERT_TRUE(AllRead());
  const int low = ItemOf(List(), mixed::kLowBattery);
  ASSERT_GT(low, 0);
  Select(List(), low);

  // The first row is undocked and cleared: every row below it moves up.
  fleet_.Devices().Remove(mixed::kReady);
  fleet_.SendListing();
  ASSERT_TRUE(PumpUntil([this] { return Board().Model().Find(mixed::kReady)->gone; }));
  ASSERT_TRUE(IsWindowEnabled(Item(CommandId(BoardCommand::kClearGone))));
  Click(CommandId(BoardCommand::kClearGone));
  ASSERT_TRUE(PumpUntil([this] { return ItemOf(List(), mixed::kReady) < 0; }));
  EXPECT_THAT(SelectedKeys(List()), ::testing::ElementsAre(mixed::kLowBattery));

  Click(CommandId(BoardCommand::kSyncClock));
  ASSERT_TRUE(PumpUntil([this] { return !Board().JobUnderWay(); }));
  for (const std::string& serial : MixedFleet::Serials()) {
    EXPECT_EQ(fleet_.Devices().Get(serial).clockSyncs, serial == mixed::kLowBattery ? 1 : 0) << serial;
  }
  ExpectWindowShowsTheBoard();

  // "On all recorders": every row listed now, whatever is selected, and
  // not the one undocked and cleared.
  SendMessageA(Item(board_ids::kAllRows), BM_SETCHECK, BST_CHECKED, 0);
  Click(CommandId(BoardCommand::kSyncClock));
  ASSERT_TRUE(PumpUntil([this] { return !Board().JobUnderWay(); }));
  for (const std::string& serial : MixedFleet::Serials()) {
    EXPECT_EQ(fleet_.Devices().Get(serial).clockSyncs > 0, serial != mixed::kReady) << serial;
  }
}

TEST_F(BoardWindowTest, ASecondOpenRaisesTheOpenBoardInTheDialogsLanguage) {
  const HWND first = Open(kLanguageChinese);
  ASSERT_NE(first, nullptr);
  int made = 0;
  const velkor::Result<HWND> second = BoardWindow::OpenOrRaise(
      GetModuleHandleA(nullptr), {DORVANE_WINDOWS_CONFIG, kLanguageEnglish, kPassword}, [&] {
        ++made;
        return fleet_.Parts(audit_);
      });
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), first);
  EXPECT_EQ(made, 0) << "a second board was made";
  EXPECT_EQ(WindowText(first), "Fleet board");

  // Closing the window ends the board: its tracking stops.
  SendMessageA(first, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(BoardWindow::Current(), nullptr);
  EXPECT_TRUE(fleet_.Feed().stopped);
}

TEST_F(BoardWindowTest, TabAndShiftTabWalkTheControlsAsInADialog) {
  fleet_.ReleaseHeld();
  ASSERT_NE(Open(kLanguageEnglish), nullptr);
  fleet_.SendListing();
  ASSERT_TRUE(AllRead());
  using namespace board_ids;
  ASSERT_EQ(GetFocus(), List()) << "the list has the focus first";
  // Every control that takes input, in the order they stand; Cancel is
  // left out while no job runs.
  const std::vector<int> forward = {CommandId(BoardCommand::kAssign),  CommandId(BoardCommand::kSyncClock),
                                    CommandId(BoardCommand::kUdisk),   CommandId(BoardCommand::kRefresh),
                                    CommandId(BoardCommand::kClearGone), kAllRows,
                                    kRecorderFilter,                   kPersonFilter,
                                    kSince,                            kUntil,
                                    kShowHistory,                      kExportHistory,
                                    kHistoryList,                      kList};
  std::vector<int> walked;
  for (std::size_t i = 0; i < forward.size(); ++i) walked.push_back(Tab(false));
  EXPECT_EQ(walked, forward);
  EXPECT_EQ(Tab(true), kHistoryList) << "Shift+Tab goes back";
  EXPECT_EQ(Tab(true), kExportHistory);
  EXPECT_EQ(Tab(false), kHistoryList);
}

TEST_F(BoardWindowTest, TheFileDialogsOfferTheFileTypesInTheUsersLanguage) {
  ASSERT_NE(Open(kLanguageChinese), nullptr);
  ModalAnswers answers;
  EXPECT_EQ(BoardWindow::Current()->ChooseRosterFile(), std::nullopt);
  EXPECT_EQ(BoardWindow::Current()->ChooseExportFile(), std::nullopt);
  ASSERT_EQ(answers.seen.size(), 2u);
  for (const ModalAnswers::Seen& dialog : answers.seen) {
    ASSERT_EQ(dialog.fileTypes.size(), 2u);
    EXPECT_EQ(FromCp936(dialog.fileTypes[0]), u"CSV 文件 (*.csv)");
    EXPECT_EQ(FromCp936(dialog.fileTypes[1]), u"所有文件 (*.*)");
  }
}

TEST_F(BoardWindowTest, TheHistoryFilterTakesTheTimeRangeWhenTicked) {
  ASSERT_NE(Open(kLanguageEnglish), nullptr);
  const velkor::Status staged = fleet_.Stage(Board(), PumpUntil);
  ASSERT_TRUE(staged.ok()) << staged.message();
  SYSTEMTIME shown{};
  for (int picker : {board_ids::kSince, board_ids::kUntil}) {
    EXPECT_EQ(SendMessageA(Item(picker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)), GDT_NONE)
        << "unticked at first: no bound";
  }
  const HWND history = Item(board_ids::kHistoryList);
  Click(board_ids::kShowHistory);
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(history) == 2; })) << "the clock sync, started and done";

  // Since tomorrow: nothing.
  SYSTEMTIME tomorrow{};
  GetLocalTime(&tomorrow);
  FILETIME time{};
  SystemTimeToFileTime(&tomorrow, &time);
  ULARGE_INTEGER value{};
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  value.QuadPart += 24ULL * 60 * 60 * 10000000;
  time.dwLowDateTime = value.LowPart;
  time.dwHighDateTime = value.HighPart;
  FileTimeToSystemTime(&time, &tomorrow);
  SendMessageA(Item(board_ids::kSince), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&tomorrow));
  Click(board_ids::kShowHistory);
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(history) == 0; }));

  // Unticked again: no bound. Enter in a filter box asks, as in a dialog.
  SendMessageA(Item(board_ids::kSince), DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&tomorrow));
  SetFocus(Item(board_ids::kRecorderFilter));
  SetWindowTextA(Item(board_ids::kRecorderFilter), mixed::kUndocked);
  PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
  PumpAsTheDialogDoes();
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(history) == 2; }));
  SetWindowTextA(Item(board_ids::kRecorderFilter), mixed::kReady);
  PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
  PumpAsTheDialogDoes();
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(history) == 0; })) << "no change of that recorder";
}

TEST_F(BoardWindowTest, AWindowTheSystemRefusesIsReportedWithItsReason) {
  RefusedBoardClass refused;
  ASSERT_TRUE(refused.registered());
  const velkor::Result<HWND> opened = BoardWindow::OpenOrRaise(
      GetModuleHandleA(nullptr), {DORVANE_WINDOWS_CONFIG, kLanguageEnglish, kPassword},
      [this] { return fleet_.Parts(audit_); });
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.status().cause(), velkor::Cause::kSystem);
  EXPECT_THAT(opened.status().message(), ::testing::HasSubstr("creating the board's window"));
  EXPECT_THAT(opened.status().message(), ::testing::HasSubstr(velkor::platform::ErrorText(ERROR_NOT_ENOUGH_MEMORY)));
  EXPECT_EQ(BoardWindow::Current(), nullptr) << "no board is left half made";
}

}  // namespace
}  // namespace dorvane::win32::testing
