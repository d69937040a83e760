// SPDX-License-Identifier: Apache-2.0
// Runs one piece of work per recorder on a bounded number of threads.
#ifndef VELKOR_FLEET_WORKER_POOL_H_
#define VELKOR_FLEET_WORKER_POOL_H_

#include <cstddef>
#include <functional>

namespace velkor::fleet {

// Calls work(i) once for every i in [0, count), on at most jobs threads at
// a time (jobs 0: one thread per item), and returns when all have ended.
// work must not throw; each index is handed out exactly once.
void RunInParallel(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_WORKER_POOL_H_
