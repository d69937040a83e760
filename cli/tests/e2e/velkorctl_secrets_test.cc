// SPDX-License-Identifier: Apache-2.0
// The password stays with velkorctl: the adb server it starts (which runs on
// after velkorctl has ended) holds no VELKOR_PASSWORD in its environment,
// read from /proc; and the real program judges a password file by its real
// mode and reads "-" from its standard input. The real program, Debian's
// real adb with a fresh server that velkorctl itself starts, and
// recorder-sim processes as adb devices, in a network namespace of the
// test's own where the machine allows one, so the fixed ports are its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "adb_server.h"
#include "child_process.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkorctl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using velkor::testing::AdbServer;
using velkor::testing::ReadFile;
using velkor::testing::ScopedEnv;
using velkor::testing::SimProcess;
using velkor::testing::TempDir;
using velkor::testing::WriteFile;

constexpr char kPassword[] = "582604";
constexpr int kServerPort = 16311;
constexpr int kRecorders = 2;

// A simulated recorder as adb device emulator-(port-1) that knows kPassword.
std::unique_ptr<SimProcess> StartRecorder(const TempDir& dir, int index) {
  const std::string state = dir.File("rec" + std::to_string(index) + ".json");
  Json::Value content(Json::objectValue);
  content["password"] = kPassword;
  content["id_code"] = "ZFY-SECRET-" + std::to_string(index);
  WriteFile(state, content.toStyledString());
  return std::make_unique<SimProcess>(
      std::vector<std::string>{"--port", "0", "--adb-port", std::to_string(5555 + 2 * index), "--state", state});
}

std::string Serial(int index) { return "emulator-" + std::to_string(5554 + 2 * index); }

bool SomethingListensOn(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// What /proc gives as null-separated entries (cmdline, environ), one string
// each.
std::vector<std::string> Entries(const std::string& nulSeparated) {
  std::vector<std::string> entries;
  std::string entry;
  std::istringstream in(nulSeparated);
  while (std::getline(in, entry, '\0')) entries.push_back(entry);
  return entries;
}

// The process id of the adb server on the port ("adb -L tcp:PORT
// fork-server server ..."); -1 when none runs.
pid_t AdbServerOn(int port) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::vector<std::string> arguments = Entries(ReadFile(std::string("/proc/") + entry->d_name + "/cmdline"));
    auto has = [&](const std::string& word) {
      return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    };
    if (has("fork-server") && has("tcp:" + std::to_string(port))) found = std::atoi(entry->d_name);
  }
  closedir(proc);
  return found;
}

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

class PasswordStaysWithVelkorctl : public ::testing::Test {
 protected:
  void StartRecorders() {
    for (int i = 0; i < kRecorders; ++i) recorders_.push_back(StartRecorder(dir_, i));
  }

  // velkorctl with the test's environment (VELKOR_PASSWORD, the server's
  // port), standard input from a file of the test's or the null device.
  Outcome Run(std::vector<std::string> arguments) {
    std::vector<std::string> argv{VELKORCTL_PATH, "--adb", velkor::testing::kRealAdb, "--audit", dir_.File("audit.db")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    velkorctl::testing::ChildProcess child(argv, dir_.File("out"), dir_.File("err"));
    Outcome outcome;
    outcome.status = child.Wait(std::chrono::seconds(120));
    outcome.out = ReadFile(dir_.File("out"));
    outcome.err = ReadFile(dir_.File("err"));
    return outcome;
  }

  TempDir dir_;
  ScopedEnv password_{"VELKOR_PASSWORD", kPassword};
  AdbServer adb_{kServerPort};  // only names the port; kills the server velkorctl starts
  std::vector<std::unique_ptr<SimProcess>> recorders_;
};

TEST_F(PasswordStaysWithVelkorctl, TheAdbServerItStartsHasNoPasswordInItsEnvironment) {
  StartRecorders();
  ASSERT_FALSE(SomethingListensOn(kServerPort)) << "an adb server already runs on " << kServerPort;

  Outcome first = Run({"info", "--all", "--json"});
  // A server just started may not list every recorder yet; this run is
  // about the server it leaves behind.
  ASSERT_TRUE(first.status == 0 || first.status == 1) << first.err;
  const pid_t server = AdbServerOn(kServerPort);
  ASSERT_GT(server, 0) << "velkorctl started no adb server on " << kServerPort;

  std::vector<std::string> environment = Entries(ReadFile("/proc/" + std::to_string(server) + "/environ"));
  // Our environment reached it, all but the password.
  EXPECT_THAT(environment, ::testing::Contains("ANDROID_ADB_SERVER_PORT=" + std::to_string(kServerPort)));
  for (const std::string& entry : environment) {
    EXPECT_NE(entry.rfind("VELKOR_PASSWORD=", 0), 0u) << entry;
    EXPECT_THAT(entry, Not(HasSubstr(kPassword)));
  }

  // The password lives on in velkorctl's memory: every recorder logs in.
  for (int i = 0; i < kRecorders; ++i) ASSERT_TRUE(adb_.WaitForDevice(Serial(i))) << Serial(i);
  Outcome second = Run({"info", "--all", "--json"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  std::istringstream lines(second.out);
  int read = 0;
  for (std::string line; std::getline(lines, line); ++read) {
    Json::Value report;
    ASSERT_TRUE(Json::Reader().parse(line, report)) << line;
    EXPECT_TRUE(report["ok"].asBool()) << line;
  }
  EXPECT_EQ(read, kRecorders);
  EXPECT_EQ(AdbServerOn(kServerPort), server) << "the same server served both runs";
}

// The real program, its real stat and standard input: a file others may
// read is refused before any recorder is reached; "-" is read from
// standard input whatever that is.
TEST_F(PasswordStaysWithVelkorctl, APasswordFileIsJudgedByItsRealMode) {
  StartRecorders();
  unsetenv("VELKOR_PASSWORD");
  const std::string file = dir_.File("password");
  WriteFile(file, std::string(kPassword) + "\n");
  for (int i = 0; i < kRecorders; ++i) ASSERT_TRUE(adb_.WaitForDevice(Serial(i))) << Serial(i);

  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  Outcome open = Run({"info", "--all", "--password-file", file});
  EXPECT_EQ(open.status, 2);
  EXPECT_THAT(open.err, HasSubstr("the password file " + file + " is readable by others (mode 0644): make it private "
                                  "with chmod 600"));
  EXPECT_EQ(open.out, "");

  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  Outcome kept = Run({"info", "--all", "--password-file", file});
  EXPECT_EQ(kept.status, 0) << kept.err;

  // Standard input from the same file, open to all again: exempt.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" <\"" + file + "\"", VELKORCTL_PATH, "--adb",
                                velkor::testing::kRealAdb, "--audit", dir_.File("audit.db"), "info", "--all",
                                "--password-file", "-"};
  velkorctl::testing::ChildProcess fromInput(argv, dir_.File("out"), dir_.File("err"));
  EXPECT_EQ(fromInput.Wait(std::chrono::seconds(120)), 0) << ReadFile(dir_.File("err"));
}

// Brings the loopback interface up in a new network namespace: the
// namespace starts with it down.
bool LoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up;
}

}  // namespace
}  // namespace velkorctl

// The test's own network where the machine allows one (as root, say), so
// that the fixed adb and emulator ports meet no other run's; otherwise the
// machine's, which CTest's resource lock keeps to one adb suite at a time.
int main(int argc, char** argv) {
  if (unshare(CLONE_NEWNET) == 0 && !velkorctl::LoopbackUp()) {
    std::fprintf(stderr, "cannot bring up the loopback interface of the test's own network\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
