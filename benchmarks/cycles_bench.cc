// Resource cycles: login and logout through the C interface against
// recorder-sim, many times over, and what the process holds before and
// after: open descriptors, threads and resident memory. The goal is no
// descriptor and no thread more, and less than 1 MB of memory.
//
//   velkor-cycles-bench [cycles]     (default 1000; recorder-sim on 8888)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim_process.h"
#include "test_env.h"
#include "velkor.h"

namespace {

constexpr long kRssGoalKilobytes = 1024;

struct Holdings {
  long descriptors = 0;
  long threads = 0;
  long rssKilobytes = 0;
};

long EntriesIn(const char* folder) {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

long RssKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

Holdings Now() { return {EntriesIn("/proc/self/fd"), EntriesIn("/proc/self/task"), RssKilobytes()}; }

bool Cycle() {
  uint16_t code = 0;
  bool in = Init_Device("123456", &code) == 1 && code == 1;
  Release_Device();
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
  velkor::testing::TempDir dir;
  velkor::testing::SimProcess sim({"--port", "8888", "--password", "123456"});
  // One cycle first: what is made once (the keep-alive thread's stack, the
  // allocator's arenas) is not a leak.
  if (!Cycle()) {
    std::fprintf(stderr, "cycles: the first login failed\n");
    return 1;
  }
  Holdings before = Now();
  int failed = 0;
  for (int i = 0; i < cycles; ++i) failed += Cycle() ? 0 : 1;
  Holdings after = Now();

  long descriptors = after.descriptors - before.descriptors;
  long threads = after.threads - before.threads;
  long rss = after.rssKilobytes - before.rssKilobytes;
  bool met = failed == 0 && descriptors == 0 && threads == 0 && rss < kRssGoalKilobytes;
  std::printf("login/logout cycles: %d (%d failed)\n", cycles, failed);
  std::printf("  descriptors %ld -> %ld (%+ld, goal 0)\n", before.descriptors, after.descriptors, descriptors);
  std::printf("  threads     %ld -> %ld (%+ld, goal 0)\n", before.threads, after.threads, threads);
  std::printf("  RSS         %ld kB -> %ld kB (%+ld kB, goal < %ld kB)\n", before.rssKilobytes,
              after.rssKilobytes, rss, kRssGoalKilobytes);
  std::printf("  %s\n", met ? "goal met" : "GOAL MISSED");
  return met ? 0 : 1;
}
