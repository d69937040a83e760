#include "win32/wait_cursor.h"

namespace dorvane::win32 {

void WaitCursor::Begin() {
  if (++depth_ == 1) {
    previous_ = GetCursor();
    Apply();
  }
}

void WaitCursor::End() {
  if (depth_ == 0) return;
  if (--depth_ == 0) Apply();
}

void WaitCursor::Suspend() {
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
