// SPDX-License-Identifier: Apache-2.0
// The real adb with a server of the test's own (its own port, so tests never
// meet another server), killed when the test ends.
#ifndef VELKOR_TESTS_ADB_SERVER_H_
#define VELKOR_TESTS_ADB_SERVER_H_

#include <memory>
#include <string>
#include <vector>

#include "test_env.h"

namespace velkor::testing {

constexpr char kRealAdb[] = "/usr/bin/adb";

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a program with arguments (no shell), at most limitSeconds.
CommandResult RunCommand(const std::vector<std::string>& argv, int limitSeconds = 30);

class AdbServer {
 public:
  // Sets ANDROID_ADB_SERVER_PORT for this process and the programs it
  // starts; the server itself starts with the first adb command.
  explicit AdbServer(int port);
  ~AdbServer();  // adb kill-server on the port, then the variable as it was
  AdbServer(const AdbServer&) = delete;
  AdbServer& operator=(const AdbServer&) = delete;

  CommandResult Adb(const std::vector<std::string>& arguments, int limitSeconds = 30) const;
  // "adb kill-server", then waits (at most 5 s) until the server is gone, so
  // the next command starts a fresh one rather than meeting the old one.
  void Kill() const;
  // "adb connect 127.0.0.1:port", true when adb says it connected.
  bool Connect(int devicePort) const;
  // The serials "adb devices" lists in the state "device".
  std::vector<std::string> Devices() const;
  // Waits (at most 10 s) until serial is listed as "device".
  bool WaitForDevice(const std::string& serial) const;

 private:
  int port_;
  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_ADB_SERVER_H_
