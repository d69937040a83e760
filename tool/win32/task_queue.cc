// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/task_queue.h"

#include <utility>

namespace dorvane::win32 {

void TaskQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  tasks_.push_back(std::move(task));
  if (wakeUpPending_) return;
  // A full message queue refuses the wake-up; the next Post tries again.
  wakeUpPending_ = PostMessageA(window_, message_, 0, 0) != FALSE;
}

void TaskQueue::Drain() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUpPending_ = false;
    if (closed_ || tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    if (!tasks_.empty()) wakeUpPending_ = PostMessageA(window_, message_, 0, 0) != FALSE;
  }
  // Run outside the lock: the task may post again.
  task();
}

void TaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
}

}  // namespace dorvane::win32
