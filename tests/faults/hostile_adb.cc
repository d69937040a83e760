// SPDX-License-Identifier: Apache-2.0
// A stand-in for the bridge tool that misbehaves on request, installed as
// adb/adb beside the fault matrix. Set by environment:
//   HOSTILE_ADB_PIDS          append this process's id, one a line
//   HOSTILE_ADB_DEVICES_FILE  "devices" prints this file's bytes
//   HOSTILE_ADB_DEVICES_BYTES "devices" prints this many bytes without a
//                             line end (then ends, or sleeps, as set)
//   HOSTILE_ADB_SLEEP_MS      pause before ending
//   HOSTILE_ADB_EXIT          exit status (default 0)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

void PrintFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  char chunk[65536];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    std::fwrite(chunk, 1, static_cast<size_t>(file.gcount()), stdout);
  }
}

void PrintBytes(long long count) {
  std::string chunk(65536, 'x');
  while (count > 0) {
    size_t now = count < static_cast<long long>(chunk.size()) ? static_cast<size_t>(count) : chunk.size();
    if (std::fwrite(chunk.data(), 1, now, stdout) != now) return;  // the reader has gone
    count -= static_cast<long long>(now);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* pids = std::getenv("HOSTILE_ADB_PIDS")) {
    if (std::FILE* file = std::fopen(pids, "a")) {
      std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
      std::fclose(file);
    }
  }
  bool devices = argc == 2 && std::strcmp(argv[1], "devices") == 0;
  if (devices) {
    if (const char* path = std::getenv("HOSTILE_ADB_DEVICES_FILE")) PrintFile(path);
    if (const char* bytes = std::getenv("HOSTILE_ADB_DEVICES_BYTES")) PrintBytes(std::atoll(bytes));
    std::fflush(stdout);
  }
  if (const char* pause = std::getenv("HOSTILE_ADB_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
  }
  const char* status = std::getenv("HOSTILE_ADB_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
