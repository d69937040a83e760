// SPDX-License-Identifier: Apache-2.0
// What this process holds now (open descriptors, threads, resident memory),
// read from /proc, and the goal the cycle benchmarks hold it to: nothing
// more after many cycles than after the first, and less than 1 MB of memory.
#ifndef VELKOR_BENCHMARKS_HOLDINGS_H_
#define VELKOR_BENCHMARKS_HOLDINGS_H_

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace velkor::bench {

constexpr long kRssGoalKilobytes = 1024;

struct Holdings {
  long descriptors = 0;
  long threads = 0;
  long rssKilobytes = 0;
};

inline long EntriesIn(const char* folder) {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

inline long RssKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

inline Holdings HoldingsNow() { return {EntriesIn("/proc/self/fd"), EntriesIn("/proc/self/task"), RssKilobytes()}; }

// Prints before -> after for each; true when the goal is met.
inline bool ReportHoldings(const Holdings& before, const Holdings& after) {
  long descriptors = after.descriptors - before.descriptors;
  long threads = after.threads - before.threads;
  long rss = after.rssKilobytes - before.rssKilobytes;
  std::printf("  descriptors %ld -> %ld (%+ld, goal 0)\n", before.descriptors, after.descriptors, descriptors);
  std::printf("  threads     %ld -> %ld (%+ld, goal 0)\n", before.threads, after.threads, threads);
  std::printf("  RSS         %ld kB -> %ld kB (%+ld kB, goal < %ld kB)\n", before.rssKilobytes, after.rssKilobytes, rss,
              kRssGoalKilobytes);
  return descriptors == 0 && threads == 0 && rss < kRssGoalKilobytes;
}

}  // namespace velkor::bench

#endif  // VELKOR_BENCHMARKS_HOLDINGS_H_
