// SPDX-License-Identifier: Apache-2.0
#include "fleet/worker_pool.h"

#include <algorithm>

namespace velkor::fleet {

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  roundBegun_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  const std::size_t together = jobs_ == 0 ? count : std::min(jobs_, count);
  // Threads made for an earlier, larger round stay; they find nothing left
  // and are done at once, so never more than together items run.
  const std::size_t helpers = std::max(threads_.size(), together - 1);
  std::size_t round;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    round = ++round_;
    helping_ = helpers;
  }
  roundBegun_.notify_all();
  // Each new thread starts on the round as soon as it is made: the first
  // recorders are under way while the last threads are still being made.
  while (threads_.size() < helpers) threads_.emplace_back(&WorkerPool::Serve, this, round - 1);
  Drain();
  std::unique_lock<std::mutex> lock(mutex_);
  roundEnded_.wait(lock, [this] { return helping_ == 0; });
  work_ = nullptr;
}

// Takes items until none is left.
void WorkerPool::Drain() {
  for (;;) {
    std::size_t i;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) return;
      i = next_++;
    }
    (*work_)(i);
  }
}

void WorkerPool::Serve(std::size_t seenRound) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      roundBegun_.wait(lock, [&] { return ending_ || round_ != seenRound; });
      if (ending_) return;
      seenRound = round_;
    }
    Drain();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--helping_ == 0) roundEnded_.notify_one();
  }
}

void RunInParallel(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work) {
  WorkerPool pool(jobs);
  pool.Run(count, work);
}

}  // namespace velkor::fleet
