// SPDX-License-Identifier: Apache-2.0
// The simulator as a device of the real adb (/usr/bin/adb). Every test runs
// its own adb server on a port of its own (ANDROID_ADB_SERVER_PORT) and
// kills it at the end, also when the test fails; simulators are stopped by
// their process ids.
//
// An adb server connects, when it starts, to anything listening on
// 127.0.0.1:5555..5585 (odd), so a server here may also list devices that
// are none of this test's business: the lists below are narrowed to the
// serials a test made.
#include <fcntl.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "file_util.h"
#include "sim_client.h"
#include "temp_dir.h"

namespace recsim {
namespace {

namespace fs = std::filesystem;

using testing::Client;
using testing::Clock;
using testing::Eventually;
using testing::FreePort;
using testing::MsSince;
using testing::PortFree;
using testing::ReadStats;
using testing::Request;
using testing::SimProcess;

constexpr char kAdb[] = "/usr/bin/adb";

struct AdbResult {
  int exit_code = -1;  // -1: did not end in time
  std::string output;  // standard output and error together
};

// True when something accepts connections on 127.0.0.1:port.
bool Listening(int port) {
  Client probe;
  return probe.Connect(port) == 0;
}

// A free odd port outside the range adb servers scan.
int FreeOddPort() {
  for (int tries = 0; tries < 100; ++tries) {
    int port = FreePort();
    if (port % 2 == 0) ++port;
    if (port >= 5554 && port <= 5586) continue;
    if (PortFree(port)) return port;
  }
  return 0;
}

// The first odd port of 5555..5585 free together with the one below it
// (where an emulator's console would listen).
int FreeEmulatorPort() {
  for (int port = 5555; port <= 5585; port += 2) {
    if (PortFree(port) && PortFree(port - 1)) return port;
  }
  return 0;
}

const char kFaceInfo[] =
    R"({"name":"Zhang San","sex":"","birthday":"1990-01-01",)"
    R"("IDCard":"11010119900101123X","nativePlace":"p","telephone":"1",)"
    R"("IDCardAddr":"a","liveAddr":"l","education":"e","isMarriage":2,"remark":""})";

class RealAdbTest : public ::testing::Test {
 protected:
  RealAdbTest() : server_port_(FreePort()) {
    ::setenv("ANDROID_ADB_SERVER_PORT", std::to_string(server_port_).c_str(), 1);
  }

  // Runs even when the test failed: no server may outlive it. The
  // simulators stop after this, with the members.
  ~RealAdbTest() override {
    Adb({"kill-server"}, "", 10000);
    EXPECT_TRUE(Eventually([&] { return !Listening(server_port_); }, 5000))
        << "adb server on port " << server_port_ << " still running";
    ::unsetenv("ANDROID_ADB_SERVER_PORT");
  }

  // adb with the arguments (no shell), `input` on its standard input.
  AdbResult Adb(const std::vector<std::string>& arguments,
                const std::string& input = "", int timeout_ms = 30000) {
    AdbResult result;
    std::vector<std::string> args = {kAdb};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(in, O_CLOEXEC) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    if (!input.empty()) {
      [[maybe_unused]] ssize_t ignored = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    // A server the command starts may hold the pipe for a moment: read until
    // the command has ended and the pipe is quiet, not until end of file.
    const auto start = Clock::now();
    int status = 0;
    bool ended = false;
    while (true) {
      pollfd p{out[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, 50);
      if (ready > 0) {
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
          result.output.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        if (ended) break;
      }
      if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        continue;
      }
      if (ended && ready == 0) break;
      if (MsSince(start) > timeout_ms) {
        if (!ended) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          status = -1;
        }
        break;
      }
    }
    ::close(out[0]);
    if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
  }

  // A simulator with the options (its adb port among them).
  SimProcess& StartSim(std::vector<std::string> options) {
    sims_.push_back(std::make_unique<SimProcess>(options, false));
    SimProcess& sim = *sims_.back();
    EXPECT_TRUE(sim.WaitAdbDevice()) << "the simulator did not start";
    return sim;
  }

  // A simulator on a free port, added with "adb connect"; its serial.
  std::string ConnectSim(std::vector<std::string> options, SimProcess** started = nullptr) {
    const int port = FreeOddPort();
    options.insert(options.end(), {"--adb-port", std::to_string(port)});
    SimProcess& sim = StartSim(options);
    if (started) *started = &sim;
    const std::string serial = "127.0.0.1:" + std::to_string(port);
    // adb connect exits with 0 also when it fails; its words tell.
    const AdbResult connected = Adb({"connect", serial});
    EXPECT_NE(connected.output.find("connected to " + serial), std::string::npos)
        << connected.output;
    EXPECT_TRUE(WaitForDevice(serial));
    return serial;
  }

  // The serials in state "device" among those of interest.
  std::vector<std::string> Devices(const std::string& serial_prefix) {
    std::vector<std::string> serials;
    std::istringstream lines(Adb({"devices"}).output);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos || line.compare(0, serial_prefix.size(), serial_prefix) != 0) {
        continue;
      }
      if (line.substr(tab + 1) == "device") serials.push_back(line.substr(0, tab));
    }
    return serials;
  }

  bool WaitForDevice(const std::string& serial, int timeout_ms = 10000) {
    return Eventually(
        [&] {
          for (const std::string& s : Devices(serial)) {
            if (s == serial) return true;
          }
          return false;
        },
        timeout_ms);
  }

  const int server_port_;
  testing::TempDir dir_;
  std::vector<std::unique_ptr<SimProcess>> sims_;
};

TEST_F(RealAdbTest, EmulatorPortIsListedWhenTheServerStarts) {
  const int port = FreeEmulatorPort();
  if (port == 0) GTEST_SKIP() << "every port of 5555..5585 is taken";
  StartSim({"--port", "0", "--adb-port", std::to_string(port)});
  const std::string serial = "emulator-" + std::to_string(port - 1);

  // The first command starts the server, which looks at 5555..5585 once.
  const auto start = Clock::now();
  const AdbResult first = Adb({"devices"});
  const int first_ms = MsSince(start);
  ASSERT_EQ(first.exit_code, 0) << first.output;
  ASSERT_TRUE(WaitForDevice(serial)) << Adb({"devices"}).output;
  std::cout << "adb devices with a fresh server: " << first_ms
            << " ms; listed as device after " << MsSince(start) << " ms"
            << std::endl;
  EXPECT_EQ(Devices(serial), std::vector<std::string>{serial});
  EXPECT_TRUE(PortFree(port - 1)) << "nothing needs to answer on the console port";
}

TEST_F(RealAdbTest, EverySimulatorIsADeviceOfItsOwn) {
  SimProcess* first_sim = nullptr;
  SimProcess* second_sim = nullptr;
  const std::string first = ConnectSim(
      {"--port", "0", "--stats", dir_.File("first.json")}, &first_sim);
  EXPECT_EQ(Devices("127.0.0.1:"), std::vector<std::string>{first});

  const std::string second = ConnectSim(
      {"--port", "0", "--stats", dir_.File("second.json")}, &second_sim);
  std::vector<std::string> both = Devices("127.0.0.1:");
  std::sort(both.begin(), both.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(both, expected);

  // -s reaches that one only.
  const AdbResult shell = Adb({"-s", second, "shell", "echo", "second"});
  EXPECT_EQ(shell.output, "second\n");
  EXPECT_EQ(ReadStats(dir_.File("second.json"))["adb_shell_commands"], 1);
  EXPECT_EQ(ReadStats(dir_.File("first.json"))["adb_shell_commands"], 0);
}

TEST_F(RealAdbTest, ForwardedServiceAnswersOnlyAfterAdbenable) {
  const std::string stats = dir_.File("stats.json");
  const std::string log = dir_.File("received.log");
  // No listener of its own: the service is reached through adb only.
  const std::string serial =
      ConnectSim({"--no-tcp", "--stats", stats, "--log", log});
  const int local = FreePort();
  ASSERT_NE(local, 8888);
  const std::string forward = "tcp:" + std::to_string(local);
  const std::string login = Request("Init_Device", R"({"IDCode":"123456"})", 1);

  AdbResult r = Adb({"-s", serial, "forward", forward, "tcp:9000"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  {
    // adb accepts, the recorder refuses, adb closes: no reply.
    Client early;
    ASSERT_EQ(early.Connect(local), 0);
    const auto start = Clock::now();
    early.Send(login);
    EXPECT_EQ(early.ReadOnce(5000), std::string()) << "expected the connection closed";
    EXPECT_LT(MsSince(start), 2000);
  }
  EXPECT_TRUE(Eventually([&] { return ReadStats(stats)["adb_tcp_refused"] == 1; }));

  r = Adb({"-s", serial, "shell", "nosuch", "x"});
  EXPECT_EQ(r.output, "sh: nosuch: not found\n");
  r = Adb({"-s", serial, "shell", "adbenable"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");

  {
    Client client;
    ASSERT_EQ(client.Connect(local), 0);
    client.Send(login);
    EXPECT_EQ(client.ReadReply()["errCode"], 200);
    client.Send(Request("GetIDCode", "", 2));
    const Json::Value id = client.ReadReply();
    EXPECT_EQ(id["seq"], 2);
    EXPECT_EQ(id["data"]["IDCode"], "ZFY-SIM-0001");
  }
  const Json::Value counted = ReadStats(stats);
  EXPECT_EQ(counted["adb_tcp_opens"], 1);
  EXPECT_EQ(counted["adb_tcp_refused"], 1);
  EXPECT_EQ(counted["adb_shell_commands"], 2);
  EXPECT_EQ(counted["connections"], 1) << "one command session, the accepted one";
  EXPECT_EQ(counted["methods"]["Init_Device"], 1);
  std::string logged;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(log, &logged, &error));
  EXPECT_EQ(logged, login + Request("GetIDCode", "", 2))
      << "the refused connection's bytes never reach the service";

  r = Adb({"-s", serial, "forward", "--remove", forward});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(Adb({"forward", "--list"}).output.find(forward), std::string::npos);
  Client after;
  EXPECT_EQ(after.Connect(local), ECONNREFUSED);
}

TEST_F(RealAdbTest, InteractiveShellRunsLinesUntilExit) {
  const std::string stats = dir_.File("stats.json");
  const std::string serial = ConnectSim({"--no-tcp", "--stats", stats});
  const auto start = Clock::now();
  const AdbResult r = Adb({"-s", serial, "shell"}, "echo one\nadbenable\nexit\n", 10000);
  EXPECT_EQ(r.exit_code, 0) << "adb did not end: " << r.output;
  EXPECT_LT(MsSince(start), 5000);
  EXPECT_NE(r.output.find("one\n"), std::string::npos) << r.output;
  EXPECT_EQ(ReadStats(stats)["adb_shell_commands"], 3);

  const int local = FreePort();
  ASSERT_EQ(Adb({"-s", serial, "forward", "tcp:" + std::to_string(local), "tcp:9000"}).exit_code, 0);
  Client client;
  ASSERT_EQ(client.Connect(local), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"123456"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200) << "adbenable did not take";
}

TEST_F(RealAdbTest, PushStoresTheFileUnderTheStorage) {
  const fs::path storage = dir_.root() / "storage";
  const std::string stats = dir_.File("stats.json");
  const std::string serial = ConnectSim(
      {"--no-tcp", "--service-enabled", "--storage", storage.string(), "--stats", stats});
  const fs::path root = fs::canonical(storage);

  // More than one sync chunk (64 KiB) and more than one message (256 KiB).
  std::string content(300000, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  const fs::path local = dir_.root() / "local files" / "photo of me.bin";
  fs::create_directories(local.parent_path());
  std::ofstream(local, std::ios::binary) << content;

  // The person's directory, as FaceInfo names it to the tool.
  const int forwarded = FreePort();
  ASSERT_EQ(Adb({"-s", serial, "forward", "tcp:" + std::to_string(forwarded), "tcp:9000"}).exit_code, 0);
  Client client;
  ASSERT_EQ(client.Connect(forwarded), 0);
  client.Send(Request("FaceInfo", kFaceInfo, 1));
  const Json::Value face = client.ReadReply();
  ASSERT_EQ(face["errCode"], 200) << face;
  const std::string person = face["data"]["absolute"].asString();
  fs::create_directories(root / "sdcard" / "DCIM");

  struct Case {
    std::string device_path;
    fs::path stored;
  };
  const Case cases[] = {
      {"/sdcard/new folder/a b.bin", root / "sdcard" / "new folder" / "a b.bin"},
      // An existing directory, with or without the slash: the file keeps its name.
      {"/sdcard/DCIM", root / "sdcard" / "DCIM" / "photo of me.bin"},
      {person + "/", fs::path(person) / "photo of me.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device_path);
    const AdbResult r = Adb({"-s", serial, "push", local.string(), c.device_path});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string stored;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(c.stored.string(), &stored, &error)) << error;
    EXPECT_TRUE(stored == content) << "bytes differ";
  }

  const AdbResult refused =
      Adb({"-s", serial, "push", local.string(), "/sdcard/../../escaped.bin"});
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.output.find("'..' in path"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(dir_.root() / "escaped.bin"));

  const Json::Value counted = ReadStats(stats);
  EXPECT_EQ(counted["adb_pushes"], 3);
  EXPECT_EQ(counted["adb_push_failures"], 1);
}

}  // namespace
}  // namespace recsim
