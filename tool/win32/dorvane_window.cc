// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/dorvane_window.h"

#include <algorithm>

#include "tool/core/control_ids.h"

namespace dorvane::win32 {

ControlClass ControlClassFor(ControlKind kind) {
  // A dialog template's WS_BORDER edit box gets the sunken client edge
  // instead of the flat border; the dialog manager gives every control of a
  // template WS_EX_NOPARENTNOTIFY.
  constexpr DWORD kEdit = WS_CHILD | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  constexpr DWORD kControlEx = WS_EX_NOPARENTNOTIFY;
  constexpr DWORD kEditEx = WS_EX_NOPARENTNOTIFY | WS_EX_CLIENTEDGE;
  switch (kind) {
    case ControlKind::kLabel: return {"STATIC", WS_CHILD | WS_GROUP | SS_LEFT, kControlEx};
    case ControlKind::kGroupBox: return {"BUTTON", WS_CHILD | BS_GROUPBOX, kControlEx};
    case ControlKind::kEdit: return {"EDIT", kEdit, kEditEx};
    case ControlKind::kPasswordEdit: return {"EDIT", kEdit | ES_PASSWORD, kEditEx};
    case ControlKind::kReadOnlyEdit: return {"EDIT", kEdit | ES_READONLY, kEditEx};
    case ControlKind::kMultiLineReadOnly:
      return {"EDIT", WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
              kEditEx};
    case ControlKind::kButton: return {"BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, kControlEx};
    case ControlKind::kDefaultButton: return {"BUTTON", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, kControlEx};
    case ControlKind::kDropDownList:
      return {"COMBOBOX", WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kControlEx};
    case ControlKind::kCheckBox: return {"BUTTON", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, kControlEx};
  }
  return {"STATIC", WS_CHILD, kControlEx};
}

INT_PTR CALLBACK DorvaneWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* window = new DorvaneWindow(dialog, *reinterpret_cast<const LibraryApi*>(lParam));
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(window));
    return window->OnInitDialog();
  }
  DorvaneWindow* window = FromHandle(dialog);
  if (window == nullptr) return FALSE;

  switch (message) {
    case WM_COMMAND:
      return window->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
      // FALSE: the dialog's default handling (move, minimise, close...).
      return window->core_.OnSysCommand(static_cast<unsigned>(wParam), static_cast<std::intptr_t>(lParam)) ? TRUE
                                                                                                           : FALSE;
    case WM_PAINT:
      if (!IsIconic(dialog)) return FALSE;
      window->OnPaintMinimised();
      return TRUE;
    case WM_QUERYDRAGICON:
      // One of the messages whose answer is the procedure's return value.
      return reinterpret_cast<INT_PTR>(window->bigIcon_);
    case WM_TIMER:
      // The host's SetTimer: the core's tick, without the wait cursor (it
      // comes unasked, while the user works).
      if (wParam != Win32DialogHost::kCoreTimerId) return FALSE;
      if (!window->destroyed_) window->core_.OnTimer();
      return TRUE;
    case WM_SETCURSOR:
      if (!window->cursor_.Showing()) return FALSE;
      window->cursor_.Apply();
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DESTROY:
      window->OnDestroy();
      return FALSE;
    case WM_NCDESTROY:
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      delete window;
      return FALSE;
  }
  return FALSE;
}

DorvaneWindow* DorvaneWindow::FromHandle(HWND dialog) {
  return reinterpret_cast<DorvaneWindow*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

DorvaneWindow::DorvaneWindow(HWND dialog, const LibraryApi& library)
    : dialog_(dialog),
      instance_(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE))),
      host_(instance_, dialog, &cursor_),
      core_(host_, library) {}

BOOL DorvaneWindow::OnInitDialog() {
  CreateMissingControls();

  // Shared icons: the system frees them.
  bigIcon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  smallIcon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageA(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageA(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  // The core's start runs the device listing: it may take a while.
  WaitCursor::Scope wait(&cursor_);
  // TRUE: the dialog manager puts the focus on the first tab stop, the
  // password box, as the core asks.
  return core_.OnInitDialog() ? TRUE : FALSE;
}

void DorvaneWindow::CreateMissingControls() {
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& control = kDialogLayout[i];
    if (GetDlgItem(dialog_, control.id) != nullptr) continue;  // the template's own
    const ControlClass cls = ControlClassFor(control.kind);
    const bool visible = !control.hidden && !control.inPanel;
    // Position and size each in pixels, as the dialog manager converts a
    // template's controls (mapping the far corner instead can be a pixel
    // off).
    RECT pixels{control.x, control.y, control.width, control.height};
    MapDialogRect(dialog_, &pixels);
    // Made in the layout's order, each one last among its siblings: the tab
    // order follows the template's controls in the layout's order.
    const HWND item = CreateWindowExA(cls.exStyle, cls.className, control.text,
                                      cls.style | (visible ? WS_VISIBLE : 0), pixels.left, pixels.top,
                                      pixels.right, pixels.bottom, dialog_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance_, nullptr);
    if (item != nullptr && font != nullptr) SendMessageA(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

bool DorvaneWindow::OnCommand(int id, int code) {
  switch (code) {
    case BN_CLICKED: {
      if (id == IDC_MORE) {
        TogglePanel();
        return true;
      }
      {
        WaitCursor::Scope wait(&cursor_);
        if (core_.OnClicked(id)) return true;
      }
      // Enter (the hidden default button), Esc and the close box.
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog_, id);
        return true;
      }
      return false;
    }
    case EN_CHANGE:
      // Never calls the library: no wait cursor for each key typed.
      return core_.OnEditChange(id);
    case CBN_SELCHANGE: {
      WaitCursor::Scope wait(&cursor_);
      return core_.OnSelChange(id);
    }
  }
  return false;
}

void DorvaneWindow::TogglePanel() {
  panelShown_ = !panelShown_;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& control = kDialogLayout[i];
    if (!control.inPanel || control.hidden || host_.HiddenByCore(control.id)) continue;
    ShowWindow(GetDlgItem(dialog_, control.id), panelShown_ ? SW_SHOWNA : SW_HIDE);
  }
  // The client area becomes as wide as the layout says; the height stays
  // whatever the user made it.
  RECT units{0, 0, panelShown_ ? kExpandedDialogWidth : kDialogWidth, 0};
  MapDialogRect(dialog_, &units);
  RECT window{};
  RECT client{};
  GetWindowRect(dialog_, &window);
  GetClientRect(dialog_, &client);
  const int frame = (window.right - window.left) - (client.right - client.left);
  const int width = units.right + frame;
  // A dialog widened past the right edge of its screen's work area moves
  // left as far as it needs, so that the whole panel can be seen.
  int left = window.left;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromWindow(dialog_, MONITOR_DEFAULTTONEAREST), &monitor) &&
      left + width > monitor.rcWork.right) {
    left = std::max(monitor.rcWork.left, monitor.rcWork.right - width);
  }
  SetWindowPos(dialog_, nullptr, left, window.top, width, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void DorvaneWindow::OnPaintMinimised() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(dialog_, &paint);
  SendMessageA(dialog_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  GetClientRect(dialog_, &client);
  const POINT origin = IconOrigin(client, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  DrawIcon(dc, origin.x, origin.y, bigIcon_);
  EndPaint(dialog_, &paint);
}

void DorvaneWindow::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  host_.SetTimer(0);
  core_.OnDestroy();
}

void RunMainDialog(HINSTANCE instance, const LibraryApi& library) {
  // The dialog's result is not used.
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_DORVANE_DIALOG), nullptr, &DorvaneWindow::DialogProc,
                  reinterpret_cast<LPARAM>(&library));
}

}  // namespace dorvane::win32
