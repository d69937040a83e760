// SPDX-License-Identifier: Apache-2.0
// Tasks handed from any thread to a window's thread: kept in a queue that
// the window drains when the message this queue posts to it arrives. Only
// the wake-up crosses the message queue, never the task itself, so a task
// posted to a window that is already gone is dropped with the queue rather
// than leaked in a message's parameter.
#ifndef DORVANE_WIN32_TASK_QUEUE_H_
#define DORVANE_WIN32_TASK_QUEUE_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace dorvane::win32 {

class TaskQueue {
 public:
  // window gets message (wParam and lParam 0) whenever tasks wait for it.
  TaskQueue(HWND window, UINT message) : window_(window), message_(message) {}
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Any thread. Never runs the task itself.
  void Post(std::function<void()> task);
  // The window's thread, on the message: runs the task that has waited
  // longest, and wakes the window again when more wait. One task a message
  // keeps the order even when a task runs a modal loop (its box's loop
  // drains the next ones), and lets the window paint between tasks.
  void Drain();
  // Drops what waits and posts nothing more: the window is going.
  void Close();

 private:
  const HWND window_;
  const UINT message_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  // A wake-up is in the window's queue and not yet drained: one is enough.
  bool wakeUpPending_ = false;
  bool closed_ = false;
};

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_TASK_QUEUE_H_
