// SPDX-License-Identifier: Apache-2.0
// The hourglass cursor while the dialog handles a command: the library
// calls it makes may block for seconds. Shown from the outermost Begin to its
// End; put aside, with the cursor of before back, while a modal box or dialog
// opened by the handler waits for the user.
#ifndef DORVANE_WIN32_WAIT_CURSOR_H_
#define DORVANE_WIN32_WAIT_CURSOR_H_

#include <windows.h>

namespace dorvane::win32 {

class WaitCursor {
 public:
  WaitCursor() = default;
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  void Begin();
  void End();
  void Suspend();
  void Resume();
  // Whether the wait cursor is to be shown now: the dialog answers
  // WM_SETCURSOR with it meanwhile.
  bool Showing() const { return depth_ > 0 && suspended_ == 0; }
  // Sets the cursor that fits the state: the wait cursor, or the one that
  // was there before the outermost Begin.
  void Apply() const;

  // Begin to End over a scope.
  class Scope {
   public:
    explicit Scope(WaitCursor* cursor) : cursor_(cursor) {
      if (cursor_ != nullptr) cursor_->Begin();
    }
    ~Scope() {
      if (cursor_ != nullptr) cursor_->End();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    WaitCursor* cursor_;
  };

  // Suspend to Resume over a scope.
  class Pause {
   public:
    explicit Pause(WaitCursor* cursor) : cursor_(cursor) {
      if (cursor_ != nullptr) cursor_->Suspend();
    }
    ~Pause() {
      if (cursor_ != nullptr) cursor_->Resume();
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    WaitCursor* cursor_;
  };

 private:
  int depth_ = 0;
  int suspended_ = 0;
  HCURSOR previous_ = nullptr;
};

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_WAIT_CURSOR_H_
