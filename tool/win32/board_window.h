// SPDX-License-Identifier: Apache-2.0
// The fleet board's window on the Win32 API: a top-level, non-modal window
// around the toolkit-free board (tool/board/fleet_board.h), one at a time.
// It draws what the board says (a report-style list of the recorders, the
// command buttons, the "on all recorders" box, the status line, the
// history pane with its filter and export) and forwards the user's clicks;
// the board decides everything. Texts are ANSI (code page 936 on a
// Chinese Windows) and go through the "A" functions, as the dialog's do.
//
// Threads: the window lives on the thread that opened it, which must run a
// message loop (the main dialog's does). The board's threads reach it only
// through Post, which queues the task and wakes the window with a private
// message.
//
// Keys: Tab and Shift+Tab move between the controls as in a dialog. The
// window is modeless beside the main dialog, whose modal loop
// (DialogBoxParam) sees every message of the thread first; that loop hands
// each message to the thread's message filter (MSGF_DIALOGBOX) before it
// dispatches it, and the board's filter, held while the board is open,
// passes the board's own messages to IsDialogMessage.
#ifndef DORVANE_WIN32_BOARD_WINDOW_H_
#define DORVANE_WIN32_BOARD_WINDOW_H_

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tool/board/board_host.h"
#include "tool/board/board_parts.h"
#include "tool/board/fleet_board.h"
#include "tool/win32/task_queue.h"

namespace dorvane::win32 {

// The ids of the board window's controls, for the tests and the window's
// own messages.
namespace board_ids {
constexpr int kList = 100;
constexpr int kCommandFirst = 200;  // + BoardCommand
constexpr int kAllRows = 220;
constexpr int kStatus = 221;
constexpr int kRecorderLabel = 230;
constexpr int kRecorderFilter = 231;
constexpr int kPersonLabel = 232;
constexpr int kPersonFilter = 233;
constexpr int kShowHistory = 234;
constexpr int kExportHistory = 235;
constexpr int kHistoryList = 236;
constexpr int kSummary = 237;     // the docked and ready counts, beside the status
constexpr int kSinceLabel = 238;
constexpr int kSince = 239;       // a date and time picker; unticked: no bound
constexpr int kUntilLabel = 240;
constexpr int kUntil = 241;
}  // namespace board_ids

// The board's commands, in the order their buttons stand.
constexpr std::array<board::BoardCommand, 6> kBoardCommands{
    board::BoardCommand::kAssign, board::BoardCommand::kSyncClock, board::BoardCommand::kUdisk,
    board::BoardCommand::kRefresh, board::BoardCommand::kCancel, board::BoardCommand::kClearGone};
inline int CommandId(board::BoardCommand command) { return board_ids::kCommandFirst + static_cast<int>(command); }

// The colour a line's text is drawn in.
COLORREF LineColour(board::LineLook look);

class BoardWindow final : public board::BoardHost {
 public:
  using PartsMaker = std::function<board::BoardParts()>;

  // Opens the board with the parts makeParts gives, or, when one is open,
  // hands it the dialog's language and password and brings it to the front
  // (makeParts is then not called). The window, or why it could not be made
  // in the OS's words (UTF-8).
  static velkor::Result<HWND> OpenOrRaise(HINSTANCE instance, const board::BoardSetup& setup,
                                          const PartsMaker& makeParts);
  // The open board, or nullptr.
  static BoardWindow* Current();
  // Closes the open board, if any: its board stops and waits (bounded) for
  // what is under way. For the program's end.
  static void CloseCurrent();

  // Made only by OpenOrRaise.
  struct Key {
    explicit Key() = default;
  };
  explicit BoardWindow(Key) {}
  ~BoardWindow() override;
  BoardWindow(const BoardWindow&) = delete;
  BoardWindow& operator=(const BoardWindow&) = delete;

  HWND Handle() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  board::CFleetBoard& Board() { return *board_; }

  // --- BoardHost ---------------------------------------------------------
  void Post(std::function<void()> task) override;
  void LinesChanged() override;
  void StateChanged() override;
  void HistoryChanged() override;
  void ShowMessageBox(const std::string& text) override;
  std::optional<std::string> ChooseRosterFile() override;
  std::optional<std::string> ChooseExportFile() override;
  velkor::Result<std::string> ReadFile(const std::string& path) override;
  velkor::Status WriteFile(const std::string& path, const std::string& bytes) override;
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  long long UtcMilliseconds() override;
  std::string LocalTimeText(long long utcMs) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  velkor::Status Create(HINSTANCE instance, const board::BoardSetup& setup, board::BoardParts parts);
  void CreateControls();
  void LayOut();
  void OnCommand(int id, int code);
  void AskHistory();
  void ShowSummary();
  // The thread's message filter while the board is open (see Keys above).
  static LRESULT CALLBACK FilterMessage(int code, WPARAM wParam, LPARAM lParam);
  // Gives the focus back to the control that had it when the window was
  // left, or to the list.
  void RestoreFocus();
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
  void DrawBar(const NMLVCUSTOMDRAW& draw, int column, int percent);
  void OnDestroy();

  HWND window_ = nullptr;
  // The window's font, deleted with it.
  struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
  };
  std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
  std::unique_ptr<TaskQueue> tasks_;
  struct HookDeleter {
    void operator()(HHOOK hook) const { UnhookWindowsHookEx(hook); }
  };
  std::unique_ptr<std::remove_pointer_t<HHOOK>, HookDeleter> filter_;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the window was left
  std::unique_ptr<board::CFleetBoard> board_;
  // What custom drawing needs of each line, by item.
  std::vector<board::BoardLine> lines_;
};

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_BOARD_WINDOW_H_
