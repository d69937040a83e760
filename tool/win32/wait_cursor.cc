// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/wait_cursor.h"

namespace dorvane::win32 {
namespace {

// Clicks and keys made while the dialog blocked in a call wait in the
// thread's queue; handled afterwards they would run commands the user saw
// no button for (a second read, an unintended clock sync). They are dropped.
void DropQueuedInput() {
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  while (PeekMessageA(&message, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_REMOVE)) {
  }
}

}  // namespace

void WaitCursor::Begin() {
  if (++depth_ == 1) {
    previous_ = GetCursor();
    Apply();
  }
}

void WaitCursor::End() {
  if (depth_ == 0) return;
  if (--depth_ == 0) {
    DropQueuedInput();
    Apply();
  }
}

void WaitCursor::Suspend() {
  // A box about to open would otherwise take the clicks meant for the
  // dialog while it blocked.
  if (depth_ > 0) DropQueuedInput();
  if (++suspended_ == 1) Apply();
}

void WaitCursor::Resume() {
  if (suspended_ == 0) return;
  if (--suspended_ == 0) Apply();
}

void WaitCursor::Apply() const {
  if (Showing()) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  } else {
    SetCursor(previous_ != nullptr ? previous_ : LoadCursorA(nullptr, IDC_ARROW));
  }
}

}  // namespace dorvane::win32
