// SPDX-License-Identifier: Apache-2.0
// Resource cycles of the fleet: velkorctl's runs (info --all, then assign
// --roster, in turn) in this one process, against four recorder-sim adb
// devices through the real adb, many times over, and what the process
// holds before and after: open descriptors, threads, resident memory, and
// the forwards adb still holds. The goal is no descriptor, no thread and no
// forward more, and less than 1 MB of memory.
//
//   velkor-fleet-cycles-bench [runs]   (default 200; emulator ports 5555-5561
//                                       and adb server port 16439 must be free)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adb_server.h"
#include "app.h"
#include "fleet/adb_source.h"
#include "host.h"
#include "holdings.h"
#include "platform/env.h"
#include "sim_process.h"
#include "test_env.h"

namespace {

constexpr int kRecorders = 4;
constexpr char kPassword[] = "123456";

// The context main() builds, with the output kept in memory and dropped.
velkorctl::AppContext Context(std::ostringstream& out, std::ostringstream& err) {
  velkorctl::AppContext context;
  context.out = &out;
  context.err = &err;
  context.getenv = velkorctl::EnvironmentValue;
  context.readFile = velkorctl::ReadWholeFile;
  context.hostUser = "bench";
  context.fileExists = [](const std::string& path) { return std::filesystem::is_regular_file(path); };
  context.makeSource = [](const velkor::AdbPlace& adb) {
    return velkor::fleet::MakeAdbSource(velkor::platform::DefaultEnv(), adb);
  };
  return context;
}

int Run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int status = velkorctl::ExitStatus(velkorctl::RunVelkorctl(arguments, Context(out, err)));
  if (status != 0) std::fprintf(stderr, "run failed (%d): %s%s", status, out.str().c_str(), err.str().c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  velkor::testing::TempDir dir;
  velkor::testing::ScopedEnv password("VELKOR_PASSWORD", kPassword);
  velkor::testing::AdbServer adb(16439);
  std::vector<std::unique_ptr<velkor::testing::SimProcess>> recorders;
  std::string roster = "serial,user_no,user_name,unit_no,unit_name\n";
  for (int i = 0; i < kRecorders; ++i) {
    std::string record = "C00000" + std::to_string(i);
    velkor::testing::WriteFile(dir.File("rec" + std::to_string(i) + ".json"),
                               std::string("{\"password\":\"") + kPassword + "\",\"record\":{\"serial\":\"" + record +
                                   "\",\"user_no\":\"1\",\"user_name\":\"n\",\"unit_no\":\"2\",\"unit_name\":\"u\"}}");
    recorders.push_back(std::make_unique<velkor::testing::SimProcess>(std::vector<std::string>{
        "--port", "0", "--adb-port", std::to_string(5555 + 2 * i), "--state", dir.File("rec" + std::to_string(i) + ".json")}));
    roster += record + ",00010" + std::to_string(i) + ",警员" + std::to_string(i) + ",3100000000" + std::to_string(i) +
              ",城东分局\n";
  }
  // adb looks for emulators when its server starts: all are listening first.
  for (int i = 0; i < kRecorders; ++i) {
    if (!adb.WaitForDevice("emulator-" + std::to_string(5554 + 2 * i))) {
      std::fprintf(stderr, "fleet cycles: recorder %d did not attach\n", i);
      return 1;
    }
  }
  velkor::testing::WriteFile(dir.File("roster.csv"), roster);
  std::vector<std::string> common{"--adb", velkor::testing::kRealAdb, "--audit", dir.File("audit.db")};
  auto info = common, assign = common;
  info.insert(info.end(), {"info", "--all", "--json"});
  assign.insert(assign.end(), {"assign", "--roster", dir.File("roster.csv"), "--json"});

  // One run of each first: what is made once (the allocator's arenas, SQLite's
  // and the locale's tables) is not a leak.
  if (Run(info) != 0 || Run(assign) != 0) {
    std::fprintf(stderr, "fleet cycles: the first runs failed\n");
    return 1;
  }
  velkor::bench::Holdings before = velkor::bench::HoldingsNow();
  int failed = 0;
  for (int i = 0; i < runs; ++i) failed += Run(i % 2 == 0 ? info : assign) == 0 ? 0 : 1;
  velkor::bench::Holdings after = velkor::bench::HoldingsNow();
  std::istringstream forwards(adb.Adb({"forward", "--list"}).output);
  long forwardsLeft = 0;
  for (std::string line; std::getline(forwards, line);) {
    if (line.find(" tcp:") != std::string::npos) {
      std::printf("  left behind: %s\n", line.c_str());
      ++forwardsLeft;
    }
  }

  std::printf("fleet runs over %d recorders: %d (%d failed; info --all and assign --roster in turn)\n", kRecorders,
              runs, failed);
  bool met = velkor::bench::ReportHoldings(before, after) && failed == 0 && forwardsLeft == 0;
  std::printf("  adb forwards left: %ld (goal 0)\n", forwardsLeft);
  std::printf("  %s\n", met ? "goal met" : "GOAL MISSED");
  return met ? 0 : 1;
}
