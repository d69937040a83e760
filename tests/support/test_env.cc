// SPDX-License-Identifier: Apache-2.0
#include "test_env.h"

#include <json/reader.h>
#include <json/value.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velkor::testing {

// Gives tests file access, views of logs, polling, and changes to the surroundings that
// destructors undo. ReadAdbCalls splits tab-separated rows into calls and AdbLines keeps just the
// line of each, while HeartbeatCount takes its number from a JSON file. These read through
// ReadFile, which gives an empty string when the file cannot be opened, so they then report no
// calls or 0 heartbeats.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<AdbCall> ReadAdbCalls(const std::string& logPath) {
  std::vector<AdbCall> calls;
  std::istringstream in(ReadFile(logPath));
  std::string row;
  while (std::getline(in, row)) {
    AdbCall call;
    size_t first = row.find('\t');
    // Without a first tab, npos + 1 wraps to 0 and this search finds nothing either; the check
    // below then skips the row.
    size_t second = row.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    call.cwd = row.substr(0, first);
    call.line = row.substr(first + 1, second - first - 1);
    Json::Value arguments;
    Json::Reader().parse(row.substr(second + 1), arguments);
    for (const auto& argument : arguments) call.arguments.push_back(argument.asString());
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> AdbLines(const std::string& logPath) {
  std::vector<std::string> lines;
  for (const auto& call : ReadAdbCalls(logPath)) lines.push_back(call.line);
  return lines;
}

std::vector<std::string> RequestsIn(const std::string& simLog) {
  std::vector<std::string> messages;
  size_t start = 0;
  while (start < simLog.size()) {
    size_t end = simLog.find('\n', start);
    // The newline stays in the message, since the heartbeat comparison needs the full "\r\n"
    // ending; a last piece without a newline is kept as it is.
    std::string message = simLog.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    if (message != "{\"method\":\"heartbeat\"}\r\n") messages.push_back(message);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return messages;
}

int HeartbeatCount(const std::string& statsPath) {
  Json::Value stats;
  if (!Json::Reader().parse(ReadFile(statsPath), stats) || !stats.isObject()) return 0;
  return stats.get("heartbeats", 0).asInt();
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so even a limit of 0 tries it once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}


BridgeToolMissing::BridgeToolMissing() : tool_(TestProgramDirectory() + kBridgeToolInFolder) {
  // This form of rename throws on failure, and the destructor then does not run, so nothing is
  // moved back.
  std::filesystem::rename(tool_, tool_ + ".away");
}

BridgeToolMissing::~BridgeToolMissing() {
  std::error_code ignored;
  std::filesystem::rename(tool_ + ".away", tool_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv can invalidate the pointer; hadValue_ tells a variable
  // set to an empty string from an unset one.
  if (const char* old = std::getenv(name)) {
    hadValue_ = true;
    oldValue_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}


}  // namespace velkor::testing

