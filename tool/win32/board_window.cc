// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/board_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>

#include "platform/env.h"
#include "platform/win32/windows_error.h"
#include "tool/core/control_ids.h"
#include "tool/win32/report_list.h"
#include "tool/win32/win32_dialog_host.h"
#include "tool/win32/win32_files.h"
#include "tool/win32/win32_time.h"

namespace dorvane::win32 {
namespace {

using board::BoardColumn;
using board::BoardCommand;
using board::LineLook;

constexpr char kWindowClass[] = "DorvaneFleetBoard";
// The private message that wakes the window for its queued tasks.
constexpr UINT kTasksWaiting = WM_APP + 1;
// The window's first size, in pixels; the user may make it any size.
constexpr int kStartWidth = 1260;
constexpr int kStartHeight = 720;
// Between controls and around the edge, in pixels.
constexpr int kGap = 8;
// The narrowest a column drawn as bars gets, in pixels.
constexpr int kBarColumnWidth = 90;
// The history filter's time pickers: minutes are fine enough for a shift.
constexpr char kPickerFormat[] = "yyyy'-'MM'-'dd HH':'mm";
constexpr char kPickerWidest[] = "2026-12-31 23:59";
// Where the "since" picker starts (unticked): a week back.
constexpr long long kSinceStartMs = 7LL * 24 * 60 * 60 * 1000;

// The one open board. Owned here: the window is non-modal and outlives
// the click that opened it, and one at a time is the rule.
std::unique_ptr<BoardWindow> g_open;

std::size_t ColumnIndex(BoardColumn column) { return static_cast<std::size_t>(column); }

// The font of the system's message boxes, which carries the user's
// language: the board reads like the rest of Windows.
HFONT MessageFont() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectA(&metrics.lfMessageFont);
}

bool RegisterBoardClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(instance, kWindowClass, &existing)) return true;
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = kWindowClass;
  // The program's icon, when the program has one (the tests' programs do
  // not).
  cls.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
  return RegisterClassExA(&cls) != 0;
}

// The list view and date picker classes, once for the process.
void LoadControlClasses() {
  static const bool loaded = [] {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES;
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)loaded;
}

HWND MakeChild(HWND parent, const char* cls, DWORD style, DWORD exStyle, int id) {
  return CreateWindowExA(exStyle, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

// Sets a control's text only when it changed: a button redrawn for nothing
// flickers.
void SetText(HWND window, const std::string& text) {
  if (WindowText(window) != text) SetWindowTextA(window, text.c_str());
}

// The width a text takes in the window's font, in pixels.
int TextWidth(HWND window, const std::string& text) {
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

int LineHeight(HWND window) {
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

// A picker's time as milliseconds since 1970 UTC; nothing while unticked.
std::optional<long long> PickedTime(HWND picker) {
  SYSTEMTIME local{};
  if (SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&local)) != GDT_VALID) return std::nullopt;
  // The zone's rule for that date, as LocalTimeText reads it back.
  SYSTEMTIME universal{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal)) universal = local;
  FILETIME time{};
  if (!SystemTimeToFileTime(&universal, &time)) return std::nullopt;
  return UnixMillisecondsFromFileTime(time);
}

// Shows the moment in the picker, unticked: no bound until the user ticks it.
void SetPickerUnticked(HWND picker, long long utcMs) {
  const FILETIME time = FileTimeFromUnixMilliseconds(utcMs);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  if (FileTimeToSystemTime(&time, &universal)) {
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) local = universal;
    SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&local));
  }
  // The time goes along though GDT_NONE ignores it: some pickers (wine's)
  // refuse the message without one.
  SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&local));
}

}  // namespace

COLORREF LineColour(LineLook look) {
  switch (look) {
    case LineLook::kReady: return GetSysColor(COLOR_WINDOWTEXT);
    case LineLook::kNotReady: return RGB(176, 0, 0);
    case LineLook::kLowBattery: return RGB(176, 96, 0);
    case LineLook::kBusy: return RGB(0, 64, 176);
    case LineLook::kGone: return GetSysColor(COLOR_GRAYTEXT);
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

// --- Opening and closing -----------------------------------------------------

velkor::Result<HWND> BoardWindow::OpenOrRaise(HINSTANCE instance, const board::BoardSetup& setup,
                                              const PartsMaker& makeParts) {
  if (g_open) {
    g_open->board_->SetLanguage(setup.language);
    g_open->board_->SetPassword(setup.password);
    const HWND window = g_open->window_;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return window;
  }
  auto board = std::make_unique<BoardWindow>(Key{});
  BoardWindow& made = *board;
  g_open = std::move(board);
  const velkor::Status created = made.Create(instance, setup, makeParts());
  if (!created.ok()) {
    if (made.window_ != nullptr) DestroyWindow(made.window_);  // WM_NCDESTROY lets it go
    g_open.reset();
    return created;
  }
  return made.window_;
}

BoardWindow* BoardWindow::Current() { return g_open.get(); }

void BoardWindow::CloseCurrent() {
  if (g_open && g_open->window_ != nullptr) DestroyWindow(g_open->window_);
  g_open.reset();
}

BoardWindow::~BoardWindow() = default;

velkor::Status BoardWindow::Create(HINSTANCE instance, const board::BoardSetup& setup, board::BoardParts parts) {
  LoadControlClasses();
  if (!RegisterBoardClass(instance, &BoardWindow::WindowProc)) {
    return velkor::platform::WindowsError("registering the board's window class", GetLastError());
  }
  SetLastError(ERROR_SUCCESS);
  const HWND window = CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                      CW_USEDEFAULT, kStartWidth, kStartHeight, nullptr, nullptr, instance, this);
  if (window == nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
      return velkor::Status::Failure(velkor::Cause::kSystem, "creating the board's window: the system gave no reason");
    }
    return velkor::platform::WindowsError("creating the board's window", error);
  }
  font_.reset(MessageFont());
  tasks_ = std::make_unique<TaskQueue>(window_, kTasksWaiting);
  CreateControls();
  board_ = std::make_unique<board::CFleetBoard>(*this, std::move(parts), setup);
  board_->OnInitBoard();
  // The columns and the history pane before the first listing comes.
  LinesChanged();
  HistoryChanged();
  LayOut();
  // Without the filter the keys still reach the controls; only Tab does
  // not move between them.
  filter_.reset(SetWindowsHookExA(WH_MSGFILTER, &BoardWindow::FilterMessage, nullptr, GetCurrentThreadId()));
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  SetFocus(Item(board_ids::kList));
  return velkor::Status::Ok();
}

void BoardWindow::CreateControls() {
  using namespace board_ids;
  CreateReportList(window_, kList, false);
  for (BoardCommand command : kBoardCommands) {
    MakeChild(window_, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, CommandId(command));
  }
  MakeChild(window_, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, kAllRows);
  MakeChild(window_, "STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, WS_EX_STATICEDGE, kStatus);
  MakeChild(window_, "STATIC", SS_RIGHT | SS_NOPREFIX, WS_EX_STATICEDGE, kSummary);
  // In the order Tab walks them: the order they are made in.
  MakeChild(window_, "STATIC", SS_LEFT | SS_NOPREFIX, 0, kRecorderLabel);
  MakeChild(window_, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kRecorderFilter);
  MakeChild(window_, "STATIC", SS_LEFT | SS_NOPREFIX, 0, kPersonLabel);
  MakeChild(window_, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kPersonFilter);
  for (int label : {kSinceLabel, kUntilLabel}) {
    MakeChild(window_, "STATIC", SS_LEFT | SS_NOPREFIX, 0, label);
    const HWND picker = MakeChild(window_, DATETIMEPICK_CLASSA, WS_TABSTOP | DTS_SHOWNONE, 0, label + 1);
    SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(kPickerFormat));
  }
  SetPickerUnticked(Item(kSince), UtcMillisecondsNow() - kSinceStartMs);
  SetPickerUnticked(Item(kUntil), UtcMillisecondsNow());
  MakeChild(window_, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, kShowHistory);
  MakeChild(window_, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, kExportHistory);
  CreateReportList(window_, kHistoryList, true);
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  }
}

// --- Drawing -----------------------------------------------------------------

void BoardWindow::LinesChanged() {
  std::vector<std::string> titles;
  for (std::size_t column = 0; column < board::kBoardColumnCount; ++column) {
    titles.push_back(board_->ColumnTitle(static_cast<BoardColumn>(column)));
  }
  const HWND list = Item(board_ids::kList);
  SetReportColumns(list, titles);
  lines_ = board_->Lines();
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines_.size());
  for (const board::BoardLine& line : lines_) rows.emplace_back(line.cells.begin(), line.cells.end());
  SetReportRows(list, rows);
  // Room for a bar that a percentage can be read on.
  for (BoardColumn bar : {BoardColumn::kBattery, BoardColumn::kProgress}) {
    GrowColumn(list, static_cast<int>(ColumnIndex(bar)), kBarColumnWidth);
  }
  ShowSummary();
}

void BoardWindow::ShowSummary() {
  const HWND summary = Item(board_ids::kSummary);
  const std::string text = board::FleetSummary(board_->Model().Rows(), board_->Texts());
  if (WindowText(summary) == text) return;
  SetWindowTextA(summary, text.c_str());
  LayOut();  // its width follows its text
}

void BoardWindow::StateChanged() {
  using namespace board_ids;
  SetText(window_, board_->Caption());
  for (BoardCommand command : kBoardCommands) {
    const HWND button = Item(CommandId(command));
    SetText(button, board_->CommandLabel(command));
    const bool enabled = board_->CanRun(command);
    // A button that loses its enabling hands the focus on, else the keys
    // would do nothing.
    if (!enabled && GetFocus() == button) SetFocus(Item(kList));
    EnableWindow(button, enabled ? TRUE : FALSE);
  }
  SetText(Item(kAllRows), board_->AllRowsLabel());
  SetText(Item(kStatus), board_->StatusText());
  ShowSummary();  // its words follow the language
  SetText(Item(kRecorderLabel), board_->Texts().Text(board::text::kHistSerial));
  SetText(Item(kPersonLabel), board_->Texts().Text(board::text::kHistUserName));
  SetText(Item(kSinceLabel), board_->Texts().Text(board::text::kHistSince));
  SetText(Item(kUntilLabel), board_->Texts().Text(board::text::kHistUntil));
  SetText(Item(kShowHistory), board_->Texts().Text(board::text::kHistory));
  SetText(Item(kExportHistory), board_->Texts().Text(board::text::kExport));
  // The labels' widths follow the language.
  LayOut();
}

void BoardWindow::HistoryChanged() {
  const HWND list = Item(board_ids::kHistoryList);
  SetReportColumns(list, board_->HistoryTitles());
  SetReportRows(list, board_->HistoryLines());
}

void BoardWindow::LayOut() {
  using namespace board_ids;
  if (window_ == nullptr || Item(kList) == nullptr) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const int line = LineHeight(window_);
  const int control = line + 10;  // a button's or an edit box's height
  // Below the list: the commands, the status line, the history's filter;
  // the two lists share the rest, the recorders taking three fifths.
  const int fixed = 3 * control + 6 * kGap;
  const int lists = std::max(height - fixed, 2 * control);
  const int listHeight = lists * 3 / 5;
  const int historyHeight = lists - listHeight;
  int y = kGap;
  MoveWindow(Item(kList), kGap, y, std::max(width - 2 * kGap, 0), listHeight, TRUE);
  y += listHeight + kGap;

  int x = kGap;
  for (BoardCommand command : kBoardCommands) {
    const HWND button = Item(CommandId(command));
    const int buttonWidth = std::max(TextWidth(window_, WindowText(button)) + 24, 80);
    MoveWindow(button, x, y, buttonWidth, control, TRUE);
    x += buttonWidth + kGap;
  }
  const HWND allRows = Item(kAllRows);
  MoveWindow(allRows, x + kGap, y, TextWidth(window_, WindowText(allRows)) + 32, control, TRUE);
  y += control + kGap;

  const HWND summary = Item(kSummary);
  const int summaryWidth = TextWidth(window_, WindowText(summary)) + 24;
  const int statusWidth = std::max(width - 3 * kGap - summaryWidth, 0);
  MoveWindow(Item(kStatus), kGap, y, statusWidth, control, TRUE);
  MoveWindow(summary, 2 * kGap + statusWidth, y, summaryWidth, control, TRUE);
  y += control + kGap;

  x = kGap;
  const int editWidth = 140;
  const int pickerWidth = TextWidth(window_, kPickerWidest) + 48;  // room for the tick and the drop button
  for (int label : {kRecorderLabel, kPersonLabel, kSinceLabel, kUntilLabel}) {
    const HWND text = Item(label);
    const int labelWidth = TextWidth(window_, WindowText(text)) + 6;
    MoveWindow(text, x, y + (control - line) / 2, labelWidth, line + 2, TRUE);
    x += labelWidth;
    const int fieldWidth = label == kSinceLabel || label == kUntilLabel ? pickerWidth : editWidth;
    MoveWindow(Item(label + 1), x, y, fieldWidth, control, TRUE);
    x += fieldWidth + 2 * kGap;
  }
  for (int id : {kShowHistory, kExportHistory}) {
    const HWND button = Item(id);
    const int buttonWidth = std::max(TextWidth(window_, WindowText(button)) + 24, 80);
    MoveWindow(button, x, y, buttonWidth, control, TRUE);
    x += buttonWidth + kGap;
  }
  y += control + kGap;
  MoveWindow(Item(kHistoryList), kGap, y, std::max(width - 2 * kGap, 0), historyHeight, TRUE);
}

LRESULT BoardWindow::OnCustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const std::size_t item = draw.nmcd.dwItemSpec;
      if (item >= lines_.size()) return CDRF_DODEFAULT;
      const board::BoardLine& line = lines_[item];
      draw.clrText = LineColour(line.look);
      const bool bar = (draw.iSubItem == static_cast<int>(ColumnIndex(BoardColumn::kBattery)) && line.battery) ||
                       (draw.iSubItem == static_cast<int>(ColumnIndex(BoardColumn::kProgress)) && line.progress);
      return CDRF_NEWFONT | (bar ? CDRF_NOTIFYPOSTPAINT : 0);
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: {
      const std::size_t item = draw.nmcd.dwItemSpec;
      if (item >= lines_.size()) return CDRF_DODEFAULT;
      const board::BoardLine& line = lines_[item];
      if (draw.iSubItem == static_cast<int>(ColumnIndex(BoardColumn::kBattery)) && line.battery) {
        DrawBar(draw, draw.iSubItem, *line.battery);
      } else if (draw.iSubItem == static_cast<int>(ColumnIndex(BoardColumn::kProgress)) && line.progress) {
        DrawBar(draw, draw.iSubItem, *line.progress);
      }
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

// A bar across the cell, filled to percent, with the cell's own text on it:
// the figure stays readable and the bar is seen at a glance.
void BoardWindow::DrawBar(const NMLVCUSTOMDRAW& draw, int column, int percent) {
  const HWND list = draw.nmcd.hdr.hwndFrom;
  const int item = static_cast<int>(draw.nmcd.dwItemSpec);
  RECT cell{};
  cell.top = column;
  cell.left = LVIR_BOUNDS;
  if (!SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell))) return;
  RECT bar = cell;
  InflateRect(&bar, -4, -1);
  if (bar.right <= bar.left || bar.bottom <= bar.top) return;
  const HDC dc = draw.nmcd.hdc;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOW));
  RECT filled = bar;
  filled.right = bar.left + (bar.right - bar.left) * std::clamp(percent, 0, 100) / 100;
  const board::BoardLine& line = lines_[static_cast<std::size_t>(item)];
  const bool battery = column == static_cast<int>(ColumnIndex(BoardColumn::kBattery));
  const COLORREF colour = !battery ? RGB(110, 160, 230) : line.look == LineLook::kLowBattery ? RGB(240, 150, 60)
                                                                                               : RGB(120, 200, 120);
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &filled, brush);
  DeleteObject(brush);
  FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
  const std::string text = line.cells[static_cast<std::size_t>(column)];
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &bar,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// --- The user's commands --------------------------------------------------------

void BoardWindow::OnCommand(int id, int code) {
  using namespace board_ids;
  if (code != BN_CLICKED) return;
  if (id == IDOK) {
    // Enter, as IsDialogMessage hands it on: in the filter it asks.
    const HWND focus = GetFocus();
    for (int field : {kRecorderFilter, kPersonFilter, kSince, kUntil}) {
      if (focus != nullptr && (focus == Item(field) || IsChild(Item(field), focus))) AskHistory();
    }
    return;
  }
  for (BoardCommand command : kBoardCommands) {
    if (id != CommandId(command)) continue;
    const bool allRows = IsDlgButtonChecked(window_, kAllRows) == BST_CHECKED;
    board_->OnCommand(command, SelectedKeys(Item(kList)), allRows);
    return;
  }
  if (id == kShowHistory) {
    AskHistory();
  } else if (id == kExportHistory) {
    board_->OnExportHistory();
  }
}

void BoardWindow::AskHistory() {
  using namespace board_ids;
  board::HistoryFilter filter;
  filter.recorder = WindowText(Item(kRecorderFilter));
  filter.person = WindowText(Item(kPersonFilter));
  filter.sinceUtcMs = PickedTime(Item(kSince));
  filter.untilUtcMs = PickedTime(Item(kUntil));
  board_->OnHistory(filter);
}

// --- Keys ------------------------------------------------------------------------

LRESULT CALLBACK BoardWindow::FilterMessage(int code, WPARAM wParam, LPARAM lParam) {
  // IsDialogMessage hands the message to the filter itself first: the
  // board's own call must not come back here.
  static bool filtering = false;
  auto* message = reinterpret_cast<MSG*>(lParam);
  const HWND board = g_open ? g_open->window_ : nullptr;
  if (code == MSGF_DIALOGBOX && !filtering && board != nullptr && message != nullptr &&
      (message->hwnd == board || IsChild(board, message->hwnd))) {
    filtering = true;
    const BOOL handled = IsDialogMessageA(board, message);
    filtering = false;
    if (handled) return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void BoardWindow::RestoreFocus() {
  const bool usable = lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(window_, lastFocus_) &&
                      IsWindowEnabled(lastFocus_);
  SetFocus(usable ? lastFocus_ : Item(board_ids::kList));
}

// --- The window procedure ---------------------------------------------------------

LRESULT CALLBACK BoardWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* board = static_cast<BoardWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    board->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(board));
  }
  auto* board = reinterpret_cast<BoardWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (board == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    board->window_ = nullptr;
    // The window was the board's last use: the one open board goes with it.
    if (g_open.get() == board) g_open.reset();
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return board->Handle(message, wParam, lParam);
}

LRESULT BoardWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kTasksWaiting:
      if (tasks_) tasks_->Drain();
      return 0;
    case WM_COMMAND:
      if (board_) OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == static_cast<UINT_PTR>(board_ids::kList) && header->code == NM_CUSTOMDRAW) {
        return OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      }
      break;
    }
    case WM_SIZE:
      LayOut();
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = POINT{640, 400};
      return 0;
    }
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

void BoardWindow::OnDestroy() {
  // The board stops its threads first; what they post meanwhile is
  // dropped with the queue, never run on a board that is gone.
  filter_.reset();
  board_.reset();
  if (tasks_) tasks_->Close();
}

// --- BoardHost -----------------------------------------------------------------

void BoardWindow::Post(std::function<void()> task) { tasks_->Post(std::move(task)); }

void BoardWindow::ShowMessageBox(const std::string& text) {
  const std::string caption = board_ ? board_->Caption() : std::string();
  MessageBoxA(window_, text.c_str(), caption.c_str(), MB_OK);
}

std::optional<std::string> BoardWindow::ChooseRosterFile() {
  return AskForFile(window_, FileDialogKind::kOpen, board::CsvFileFilters(board_->Texts()));
}

std::optional<std::string> BoardWindow::ChooseExportFile() {
  return AskForFile(window_, FileDialogKind::kSave, board::CsvFileFilters(board_->Texts()), "csv");
}

velkor::Result<std::string> BoardWindow::ReadFile(const std::string& path) { return ReadWholeFile(path); }

velkor::Status BoardWindow::WriteFile(const std::string& path, const std::string& bytes) {
  return WriteWholeFile(path, bytes);
}

std::string BoardWindow::ReadProfileValue(const std::string& section, const std::string& key,
                                          const std::string& defaultValue, const std::string& path) {
  return ReadProfileString(section, key, defaultValue, path);
}

std::string BoardWindow::Utf8ToAnsi(const std::string& text) {
  return velkor::platform::DefaultEnv().Utf8ToAnsi(text);
}

std::string BoardWindow::AnsiToUtf8(const std::string& text) {
  return velkor::platform::DefaultEnv().AnsiToUtf8(text);
}

long long BoardWindow::UtcMilliseconds() { return UtcMillisecondsNow(); }

std::string BoardWindow::LocalTimeText(long long utcMs) { return win32::LocalTimeText(utcMs); }

}  // namespace dorvane::win32
