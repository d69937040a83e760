// SPDX-License-Identifier: Apache-2.0
// Measures, side by side in one run, what the library's adb path costs
// against doing the same by hand with adb:
//  - a cold login (fresh adb server, no forwarding, service not enabled)
//    through the library, against adb shell adbenable + adb forward +
//    connect + one exchange;
//  - the library's device listing against "adb devices" alone.
// Prints each median and the ratio library / by hand.
//
//   velkor-adb-bench [rounds]     (recorder-sim and the real adb needed)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adb_server.h"
#include "core/library.h"
#include "core/request.h"
#include "sim_process.h"
#include "test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using velkor::testing::AdbServer;
using velkor::testing::SimProcess;
using velkor::testing::TempDir;

// Takes the samples by value, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values: four samples give index 2, the third smallest. There must be at
// least one sample.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits for the device first, because the shell and forward commands need one attached. The
// service must be enabled before the exchange, and the forward must exist before the connect to
// port 8888.
bool LoginByHand(const AdbServer& adb) {
  adb.Adb({"wait-for-device"});
  adb.Adb({"shell", "adbenable"});
  adb.Adb({"forward", "tcp:8888", "tcp:9000"});
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8888);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // adb itself listens on the forwarded port, so a successful connect does not yet prove that the
  // device's service answers. The reply below does.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  Json::Value data(Json::objectValue);
  data["IDCode"] = "123456";
  std::string request = velkor::BuildRequest("Init_Device", 1, data);
  ok = ok && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  char reply[1024];
  // A reply opens with two length bytes, so more than 2 means that some of its text came too. One
  // read is enough here, as the content is not examined.
  ok = ok && ::recv(fd, reply, sizeof reply, 0) > 2;
  ::close(fd);
  adb.Adb({"forward", "--remove", "tcp:8888"});
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0, which is raised to 1, so each median has a sample.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TempDir dir;
  AdbServer adb(16137);
  std::vector<double> library, byHand, listing, devices;

  for (int round = 0; round < rounds; ++round) {
    SimProcess sim({"--port", "0", "--adb-port", "5555", "--password", "123456", "--state", dir.File("s.json")});
    velkor::Library lib(velkor::platform::DefaultEnv(), velkor::Variant::kStandard, "123456");
    // Starts at 0, so a login that never sets the code is reported as failed too. Its time still
    // counts in the median.
    uint16_t retCode = 0;
    library.push_back(Seconds([&] { lib.InitDevice("123456", &retCode); }));
    if (retCode != 1) std::fprintf(stderr, "round %d: library login failed\n", round);
    lib.ReleaseDevice();
    // Leaves no server running, so the next login, by either path, pays for starting one.
    adb.Kill();
  }
  for (int round = 0; round < rounds; ++round) {
    SimProcess sim({"--port", "0", "--adb-port", "5555", "--password", "123456", "--state", dir.File("h.json")});
    bool ok = true;
    byHand.push_back(Seconds([&] { ok = LoginByHand(adb); }));
    if (!ok) std::fprintf(stderr, "round %d: login by hand failed\n", round);
    adb.Kill();
  }
  {
    SimProcess sim({"--port", "0", "--adb-port", "5555", "--password", "123456"});
    velkor::Library lib(velkor::platform::DefaultEnv(), velkor::Variant::kStandard, "123456");
    // Gets the server up and the device attached before timing, so neither listing includes that
    // wait.
    adb.Adb({"wait-for-device"});
    for (int round = 0; round < rounds; ++round) {
      char buffer[1600];
      char* list = buffer;
      int32_t count = 0;
      listing.push_back(Seconds([&] { lib.ListDevices(&count, &list); }));
      devices.push_back(Seconds([&] { adb.Adb({"devices"}); }));
    }
  }

  // Takes seconds and prints milliseconds: 0.3 against 0.2 prints 300.0, 200.0 and ratio 1.50, the
  // library being slower.
  auto report = [](const char* what, double mine, double theirs) {
    std::printf("%-44s library %8.1f ms   by hand %8.1f ms   ratio %.2f\n", what, mine * 1000, theirs * 1000,
                mine / theirs);
  };
  std::printf("medians of %d rounds\n", rounds);
  report("cold login (fresh server, service disabled)", Median(library), Median(byHand));
  report("device listing vs adb devices", Median(listing), Median(devices));
  return 0;
}
