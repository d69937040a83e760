// SPDX-License-Identifier: Apache-2.0
// How far a run over many recorders has come: how many are done, how many
// of them failed, of how many. The fleet counts; a front end shows the
// counts (velkorctl's progress line, a board's bar) through the watcher.
#ifndef VELKOR_FLEET_PROGRESS_H_
#define VELKOR_FLEET_PROGRESS_H_

#include <cstddef>
#include <functional>
#include <mutex>

namespace velkor::fleet {

struct ProgressCounts {
  std::size_t done = 0;
  std::size_t failed = 0;  // of done
  std::size_t total = 0;
};

// Told the counts at the start and after each recorder; never two calls at
// once. It must not throw.
using ProgressWatcher = std::function<void(const ProgressCounts&)>;

// Thread-safe.
class Progress {
 public:
  // watcher may be empty: nobody watches.
  Progress(std::size_t total, ProgressWatcher watcher);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One recorder has ended.
  void Count(bool ok);
  ProgressCounts counts() const;

 private:
  mutable std::mutex mutex_;
  ProgressCounts counts_;
  ProgressWatcher watcher_;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_PROGRESS_H_
