// The wait cursor while the dialog blocks in a library call. Every velkor
// call is synchronous and may wait seconds (adb, a silent recorder); the
// table below shows the hourglass for exactly as long as one runs, so the
// message boxes the core shows between calls keep the normal pointer.
#ifndef DORVANE_QT_WAIT_CURSOR_H_
#define DORVANE_QT_WAIT_CURSOR_H_

#include "core/library_api.h"

namespace dorvane::qt {

// Shows the wait cursor over the whole application from construction to
// destruction; nests.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Drops the clicks and keys that wait in the window system's queue (made
// while the dialog blocked), so that they run no command afterwards.
void DropQueuedInput();

// A table whose every function runs the same function of library under a
// WaitCursor and then drops the input queued meanwhile. The table's functions reach the library given to the latest
// call (there is one library per program).
LibraryApi WithWaitCursor(const LibraryApi& library);

}  // namespace dorvane::qt

#endif  // DORVANE_QT_WAIT_CURSOR_H_
