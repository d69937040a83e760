// SPDX-License-Identifier: Apache-2.0
#include "fleet/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velkor::fleet {
namespace {

// Joins its threads when it goes out of scope, whatever happens.
class ThreadGroup {
 public:
  ~ThreadGroup() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  template <typename Body>
  void Start(Body body) {
    threads_.emplace_back(std::move(body));
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

void RunInParallel(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  std::size_t threads = jobs == 0 ? count : std::min(jobs, count);
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  if (threads == 1) {
    drain();
    return;
  }
  ThreadGroup group;
  for (std::size_t t = 0; t < threads; ++t) group.Start(drain);
}

}  // namespace velkor::fleet
