// SPDX-License-Identifier: Apache-2.0
// The main dialog as a window: template 102, the controls it lacks added
// from the layout (core/dialog_layout.h), the Win32 host and the dialog core
// behind it. The window owns what the core leaves to the host: the extra
// panel and its toggle IDC_MORE, the icons and the minimised painting, the
// wait cursor, the toolkit's OK and Cancel, and the timer's WM_TIMER.
#ifndef DORVANE_WIN32_DORVANE_WINDOW_H_
#define DORVANE_WIN32_DORVANE_WINDOW_H_

#include <windows.h>

#include "tool/core/dialog_layout.h"
#include "tool/core/dorvane_dlg.h"
#include "tool/core/library_api.h"
#include "tool/win32/wait_cursor.h"
#include "tool/win32/win32_dialog_host.h"

namespace dorvane::win32 {

// The window class and styles that a control of the layout gets when the
// program creates it (template 102 gives its own controls theirs).
struct ControlClass {
  const char* className;
  DWORD style;    // without WS_VISIBLE
  DWORD exStyle;  // as the dialog manager gives a template's control
};
ControlClass ControlClassFor(ControlKind kind);

class DorvaneWindow {
 public:
  // The dialog procedure of template 102. The lParam of the dialog's
  // creation (DialogBoxParamA, CreateDialogParamA) points to the
  // LibraryApi the core calls, which must outlive the dialog.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The window of a dialog run by DialogProc; nullptr before WM_INITDIALOG
  // and after WM_NCDESTROY.
  static DorvaneWindow* FromHandle(HWND dialog);

  DorvaneWindow(const DorvaneWindow&) = delete;
  DorvaneWindow& operator=(const DorvaneWindow&) = delete;

  bool PanelShown() const { return panelShown_; }
  const WaitCursor& Cursor() const { return cursor_; }
  HICON BigIcon() const { return bigIcon_; }
  // The host the core acts through.
  Win32DialogHost& Host() { return host_; }

 private:
  DorvaneWindow(HWND dialog, const LibraryApi& library);

  BOOL OnInitDialog();
  bool OnCommand(int id, int code);
  void OnPaintMinimised();
  void OnDestroy();
  void CreateMissingControls();
  void TogglePanel();

  HWND dialog_;
  HINSTANCE instance_;
  WaitCursor cursor_;
  Win32DialogHost host_;
  CDorvaneDlg core_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  bool panelShown_ = false;
  bool destroyed_ = false;
};

// Runs the main dialog modally, with no owner, until it ends.
void RunMainDialog(HINSTANCE instance, const LibraryApi& library);

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_DORVANE_WINDOW_H_
