// SPDX-License-Identifier: Apache-2.0
// The worker pool: every item once, never more at once than the jobs allow,
// in one round and in rounds one after another on the same threads.
#include "fleet/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace velkor::fleet {
namespace {

// Runs count items; how many ran at once at most. Each item waits (up to a
// second) until as many as may run together have started, so a slow start
// of a thread cannot hide the parallelism.
int MostAtOnceIn(WorkerPool& pool, std::size_t count, std::size_t jobs, std::vector<int>& runs) {
  const int together = static_cast<int>(jobs == 0 ? count : std::min(jobs, count));
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  std::mutex mutex;
  runs.assign(count, 0);
  pool.Run(count, [&](std::size_t i) {
    int running = ++now;
    int seen = most.load();
    while (running > seen && !most.compare_exchange_weak(seen, running)) {
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (most.load() < together && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++runs[i];
    }
    --now;
  });
  return most.load();
}

int MostAtOnce(std::size_t count, std::size_t jobs, std::vector<int>& runs) {
  WorkerPool pool(jobs);
  return MostAtOnceIn(pool, count, jobs, runs);
}

TEST(WorkerPoolTest, EveryItemRunsOnceWithinTheJobLimit) {
  struct Case {
    std::size_t count, jobs;
    int mostAllowed;
    int leastExpected;
  } cases[] = {{8, 0, 8, 8}, {8, 3, 3, 3}, {8, 1, 1, 1}, {3, 10, 3, 3}, {0, 4, 0, 0}};
  for (const Case& c : cases) {
    std::vector<int> runs;
    int most = MostAtOnce(c.count, c.jobs, runs);
    EXPECT_LE(most, c.mostAllowed) << c.count << "/" << c.jobs;
    EXPECT_GE(most, c.leastExpected) << c.count << "/" << c.jobs;
    for (int r : runs) EXPECT_EQ(r, 1);
  }
}

// An assign's two steps on one pool: a round after a larger one, a smaller
// one, one with nothing, and one as large again.
TEST(WorkerPoolTest, RoundsOnTheSameThreadsEachRunEveryItemOnceWithinTheLimit) {
  struct Case {
    std::size_t jobs;
    std::vector<std::size_t> rounds;
  } cases[] = {{0, {8, 3, 0, 8}}, {3, {8, 2, 8}}, {1, {4, 4}}};
  for (const Case& c : cases) {
    WorkerPool pool(c.jobs);
    for (std::size_t count : c.rounds) {
      SCOPED_TRACE(std::to_string(c.jobs) + " jobs, a round of " + std::to_string(count));
      std::vector<int> runs;
      const int together = static_cast<int>(c.jobs == 0 ? count : std::min(c.jobs, count));
      EXPECT_EQ(MostAtOnceIn(pool, count, c.jobs, runs), together);
      for (int r : runs) EXPECT_EQ(r, 1);
    }
  }
}

}  // namespace
}  // namespace velkor::fleet
