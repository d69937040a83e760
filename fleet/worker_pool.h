// SPDX-License-Identifier: Apache-2.0
// Runs one piece of work per recorder on a bounded number of threads.
#ifndef VELKOR_FLEET_WORKER_POOL_H_
#define VELKOR_FLEET_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velkor::fleet {

// Threads that stay for several rounds of work, so that an operation in
// steps (an assign reads every recorder, then writes those it matched)
// starts them once. The calling thread works in each round too. One thread
// at a time calls Run.
class WorkerPool {
 public:
  // At most jobs items at a time (0: one per item).
  explicit WorkerPool(std::size_t jobs) : jobs_(jobs) {}
  ~WorkerPool();  // lets the threads end and joins them
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Calls work(i) once for every i in [0, count) and returns when all have
  // ended. work must not throw; each index is handed out exactly once.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  void Serve(std::size_t seenRound);
  void Drain();

  const std::size_t jobs_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable roundBegun_;
  std::condition_variable roundEnded_;
  // The round under way, guarded by mutex_.
  std::size_t round_ = 0;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t helping_ = 0;  // threads not yet done with the round
  bool ending_ = false;
};

// A round of its own on a pool of its own.
void RunInParallel(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_WORKER_POOL_H_
