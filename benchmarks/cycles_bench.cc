// SPDX-License-Identifier: Apache-2.0
// Resource cycles: login and logout through the C interface against
// recorder-sim, many times over, and what the process holds before and
// after: open descriptors, threads and resident memory. The goal is no
// descriptor and no thread more, and less than 1 MB of memory.
//
//   velkor-cycles-bench [cycles]     (default 1000; recorder-sim on 8888)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "holdings.h"
#include "sim_process.h"
#include "test_env.h"
#include "velkor.h"

namespace {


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
  velkor::bench::Holdings before = velkor::bench::HoldingsNow();
  int failed = 0;
  for (int i = 0; i < cycles; ++i) failed += Cycle() ? 0 : 1;
  velkor::bench::Holdings after = velkor::bench::HoldingsNow();

  std::printf("login/logout cycles: %d (%d failed)\n", cycles, failed);
  bool met = velkor::bench::ReportHoldings(before, after) && failed == 0;
  std::printf("  %s\n", met ? "goal met" : "GOAL MISSED");
  return met ? 0 : 1;
}
