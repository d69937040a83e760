// SPDX-License-Identifier: Apache-2.0
// The stand-in for the bridge tool, installed as adb/adb (adb.exe) beside
// the test programs. It records how it was called and plays the parts the
// tests set by environment:
//   FAKE_ADB_LOG             append "cwd<TAB>arguments joined by blanks<TAB>arguments as JSON" per call
//   FAKE_ADB_SLEEP_MS        pause before ending
//   FAKE_ADB_FORWARD_TRIGGER on "forward tcp:8888 ...": create this file, then
//                            wait (at most 5 s) until 127.0.0.1:8888 accepts
//   FAKE_ADB_DEVICES         what "devices" (and "devices -l") prints on standard output
//   FAKE_ADB_DEVICES_FILE    the same, read from this file at each call instead
//                            (nothing when it is missing), so that a test can
//                            plug and unplug recorders while the program under
//                            test keeps its environment; wins over FAKE_ADB_DEVICES
//   FAKE_ADB_OFFLINE_UNTIL   fail "shell" and "forward" (not removals) with
//                            "error: device offline" until this file exists
//   FAKE_ADB_PUSH=copy       carry out "[-s SERIAL] push FILE TARGET" by copying the file
//                            to TARGET on this machine (a folder of the
//                            simulator's storage), as adb reports it
//   FAKE_ADB_FORWARD_PORT    what "forward tcp:0 ..." prints: the port adb would
//                            have chosen (a simulator listening there itself)
//   FAKE_ADB_EXIT            exit status (default 0)
//   FAKE_ADB_ENDLESS         "devices" prints without end, until its output
//                            can no longer be written
//   FAKE_ADB_ENV_LOG         append, per call, "NAME=value" or "NAME unset" for
//                            each name in FAKE_ADB_ENV_NAMES (separated by
//                            commas): what of the environment reached it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_adb_system.h"

namespace velkor::fake_adb {
namespace {

constexpr int kForwardedPort = 8888;

// The file's bytes as they are; "" when it cannot be read.
std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void AppendLog(const char* path, const std::vector<std::string>& args) {
  std::string joined, json = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      joined += ' ';
      json += ',';
    }
    joined += args[i];
    json += JsonString(args[i]);
  }
  json += "]";
  AppendWhole(path, CurrentDirectory() + "\t" + joined + "\t" + json + "\n");
}

void BringUpForwarding(const char* trigger) {
  std::ofstream(trigger).put('\n');
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!LoopbackPortAccepts(kForwardedPort) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// "push FILE TARGET" done on this machine; the exit status.
int CopyPushedFile(const std::string& file, const std::string& target) {
  std::error_code error;
  std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    std::fprintf(stderr, "adb: error: %s\n", error.message().c_str());
    return 1;
  }
  std::printf("%s: 1 file pushed.\n", file.c_str());
  return 0;
}

// The named variables as this process got them, one line each.
void AppendEnvironment(const char* path, const char* names) {
  std::string lines;
  std::string list = names != nullptr ? names : "";
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    if (!name.empty()) {
      const char* value = std::getenv(name.c_str());
      lines += value != nullptr ? name + "=" + value + "\n" : name + " unset\n";
    }
    start = end + 1;
  }
  AppendWhole(path, lines);
}

int Run(const std::vector<std::string>& args) {
  if (const char* log = std::getenv("FAKE_ADB_LOG")) AppendLog(log, args);
  if (const char* log = std::getenv("FAKE_ADB_ENV_LOG")) AppendEnvironment(log, std::getenv("FAKE_ADB_ENV_NAMES"));

  bool isForward = false;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "forward" && args[i + 1] != "--remove") isForward = true;
  }
  bool needsDevice = isForward;
  for (const auto& arg : args) needsDevice = needsDevice || arg == "shell";
  const char* offlineUntil = std::getenv("FAKE_ADB_OFFLINE_UNTIL");
  if (needsDevice && offlineUntil != nullptr && !FileExists(offlineUntil)) {
    std::fputs("error: device offline\n", stderr);
    return 1;
  }

  const char* trigger = std::getenv("FAKE_ADB_FORWARD_TRIGGER");
  if (isForward && trigger != nullptr && *trigger != '\0') BringUpForwarding(trigger);

  const bool listing =
      !args.empty() && args[0] == "devices" && (args.size() == 1 || (args.size() == 2 && args[1] == "-l"));
  if (listing && std::getenv("FAKE_ADB_ENDLESS") != nullptr) {
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size() && std::fflush(stdout) == 0) {
    }
    return 1;
  }
  if (listing) {
    std::optional<std::string> devices;
    if (const char* file = std::getenv("FAKE_ADB_DEVICES_FILE")) {
      devices = ReadWhole(file);
    } else if (const char* text = std::getenv("FAKE_ADB_DEVICES")) {
      devices = text;
    }
    if (devices) {
      StandardOutputAsIs();  // the line ends the test gave, unchanged
      std::fwrite(devices->data(), 1, devices->size(), stdout);
      std::fflush(stdout);
    }
  }

  const char* push = std::getenv("FAKE_ADB_PUSH");
  // The device named with -s is the one the simulator plays.
  const std::size_t first = args.size() >= 2 && args[0] == "-s" ? 2 : 0;
  if (push != nullptr && std::strcmp(push, "copy") == 0 && args.size() == first + 3 && args[first] == "push") {
    const int status = CopyPushedFile(args[first + 1], args[first + 2]);
    if (status != 0) return status;
  }

  const char* chosenPort = std::getenv("FAKE_ADB_FORWARD_PORT");
  if (isForward && chosenPort != nullptr) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "forward" && args[i + 1] == "tcp:0") std::printf("%s\n", chosenPort);
    }
    std::fflush(stdout);
  }

  if (const char* pause = std::getenv("FAKE_ADB_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
  }
  const char* status = std::getenv("FAKE_ADB_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}

}  // namespace
}  // namespace velkor::fake_adb

int main(int argc, char** argv) { return velkor::fake_adb::Run(std::vector<std::string>(argv + 1, argv + argc)); }
