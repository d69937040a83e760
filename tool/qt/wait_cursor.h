// SPDX-License-Identifier: Apache-2.0
// The wait cursor while the dialog blocks in a library call. Every velkor
// call is synchronous and may wait seconds (adb, a silent recorder); the
// table below shows the hourglass for exactly as long as one runs, so the
// message boxes the core shows between calls keep the normal pointer.
#ifndef DORVANE_QT_WAIT_CURSOR_H_
#define DORVANE_QT_WAIT_CURSOR_H_

#include "tool/core/library_api.h"

namespace dorvane::qt {

// Shows the wait cursor over the whole application from construction to
// destruction, unless a QuietWork is under way; nests.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
};

// Work the user did not ask for (the core's timer ticks), from construction
// to destruction; nests. Meanwhile no wait cursor comes up, which would
// flicker with every tick, and DropQueuedInput drops nothing: the keys and
// clicks made while a tick blocked were meant for the dialog the user saw,
// and are delivered after it.
class QuietWork {
 public:
  QuietWork();
  ~QuietWork();
  QuietWork(const QuietWork&) = delete;
  QuietWork& operator=(const QuietWork&) = delete;
  static bool UnderWay();
};

// Drops the clicks and keys that wait in the window system's queue (made
// while the dialog blocked), so that they run no command afterwards. Does
// nothing while a QuietWork is under way.
void DropQueuedInput();

// A table whose every function runs the same function of library under a
// WaitCursor and then drops the input queued meanwhile (neither during a
// QuietWork). The table's functions reach the library given to the latest
// call (there is one library per program).
LibraryApi WithWaitCursor(const LibraryApi& library);

}  // namespace dorvane::qt

#endif  // DORVANE_QT_WAIT_CURSOR_H_
