// SPDX-License-Identifier: Apache-2.0
// Measures what one exchange through the core costs against a plain socket
// ping-pong with the same bytes to the same peer, in one run: recorder-sim
// on 127.0.0.1:8888, the library logged in there directly (no adb), then
// blocks of exchanges through the core (ReadBattery: request built, sent,
// reply gathered, parsed and judged) alternating with blocks of the same
// request sent and its reply read on a socket of our own. Prints the median
// time of one exchange each way and their ratio (core / plain).
//
//   velkor-exchange-bench [exchanges per block] [blocks]
//   velkor-exchange-bench --mark N
//
// With --mark it times nothing: it runs N exchanges each way between marks
// a system-call tracer sees ("velkor-mark core", "velkor-mark plain",
// "velkor-mark end", each a write to no descriptor), so that scripts/bench
// can count the calls of one exchange with strace.
//
// Port 8888 must be free (scripts/bench runs it in a network namespace of
// its own when it can).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "adb_server.h"
#include "core/device_link.h"
#include "core/device_operations.h"
#include "core/library.h"
#include "core/request.h"
#include "sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kPassword[] = "123456";

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A connection of our own to the simulator's command service.
class PlainClient {
 public:
  PlainClient() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(velkor::kLocalPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~PlainClient() { ::close(fd_); }
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;

  bool connected() const { return connected_; }

  // Sends the request and reads one whole reply (two length bytes, then
  // the text); false when that fails.
  bool PingPong(const std::string& request) {
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      return false;
    }
    std::size_t have = 0;
    std::size_t want = 2;
    while (have < want) {
      const ssize_t got = ::recv(fd_, buffer_ + have, sizeof buffer_ - have, 0);
      if (got <= 0) return false;
      have += static_cast<std::size_t>(got);
      if (have >= 2) {
        want = 2 + ((static_cast<unsigned char>(buffer_[0]) << 8) | static_cast<unsigned char>(buffer_[1]));
      }
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  char buffer_[65536];
};

// Seconds per exchange over a block.
template <typename Exchange>
double TimeBlock(int exchanges, Exchange exchange) {
  const auto start = Clock::now();
  for (int i = 0; i < exchanges; ++i) {
    if (!exchange()) {
      std::fprintf(stderr, "an exchange failed\n");
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / exchanges;
}

// A mark in a system-call trace: a write to no descriptor, which fails at
// once and changes nothing.
void Mark(const std::string& phase) {
  const std::string text = "velkor-mark " + phase;
  [[maybe_unused]] ssize_t ignored = ::write(-1, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  const bool marking = argc > 1 && std::string(argv[1]) == "--mark";
  const int marked = marking && argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  const int perBlock = !marking && argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int blocks = !marking && argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

  // The login runs adb (its forward finds no device here); the server it
  // starts is this run's own, on its own port, and is killed at the end.
  velkor::testing::AdbServer adb(16443);
  velkor::testing::SimProcess sim({"--port", std::to_string(velkor::kLocalPort), "--password", kPassword});
  velkor::Library lib(velkor::platform::DefaultEnv(), velkor::Variant::kStandard, kPassword);
  uint16_t retCode = 0;
  if (!lib.InitDevice(kPassword, &retCode) || retCode != 1) {
    std::fprintf(stderr, "login through the library failed (%u)\n", retCode);
    return 1;
  }
  PlainClient plain;
  if (!plain.connected()) {
    std::fprintf(stderr, "cannot connect to 127.0.0.1:%u\n", velkor::kLocalPort);
    return 1;
  }
  Json::Value data(Json::objectValue);
  data["password"] = kPassword;
  // A sequence number as the core draws it, so that both requests are as long.
  const std::string request =
      velkor::BuildRequest("ReadDeviceBatteryDumpEnergy", velkor::NextSequenceNumber(std::time(nullptr)), data);

  auto throughCore = [&] {
    int32_t battery = 0;
    uint16_t code = 0;
    return velkor::ReadBattery(lib.link(), &battery, kPassword, &code).ok() == 1;
  };
  auto byHand = [&] { return plain.PingPong(request); };

  // Warm both paths up, then alternate so that drift hits both alike.
  TimeBlock(perBlock / 4 + 1, throughCore);
  TimeBlock(perBlock / 4 + 1, byHand);
  if (marking) {
    Mark("core");
    TimeBlock(marked, throughCore);
    Mark("plain");
    TimeBlock(marked, byHand);
    Mark("end");
    lib.ReleaseDevice();
    return 0;
  }
  std::vector<double> core;
  std::vector<double> socket;
  for (int block = 0; block < blocks; ++block) {
    core.push_back(TimeBlock(perBlock, throughCore));
    socket.push_back(TimeBlock(perBlock, byHand));
  }
  lib.ReleaseDevice();

  const double coreMedian = Median(core);
  const double socketMedian = Median(socket);
  std::printf("medians of %d blocks of %d exchanges\n", blocks, perBlock);
  std::printf("%-44s core %8.1f us   plain socket %8.1f us   ratio %.2f\n", "one exchange (ReadBattery)",
              coreMedian * 1e6, socketMedian * 1e6, coreMedian / socketMedian);
  return 0;
}
