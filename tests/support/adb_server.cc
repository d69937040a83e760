// SPDX-License-Identifier: Apache-2.0
#include "adb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace velkor::testing {

// Runs argv[0] by its path, with no PATH search, and gathers stdout and stderr in one string.
// exitCode is set only when the command exits by itself, with 127 if execv fails; after a failed
// pipe or a kill it keeps its initial value.
CommandResult RunCommand(const std::vector<std::string>& argv, int limitSeconds) {
  CommandResult result;
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);
  int out[2];
  // The copies dup2 makes do not inherit close-on-exec, so the command keeps descriptors 1 and 2
  // while the original pipe ends close at execv.
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // A server that the command starts keeps its own copy of the pipe only
  // until it settles its output, so read until the command has ended and
  // the pipe is quiet, not until end of file.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd entry{out[0], POLLIN, 0};
    // The 50 ms limit brings a silent command back to the waitpid and deadline checks.
    int ready = ::poll(&entry, 1, 50);
    if (ready > 0) {
      char buffer[4096];
      ssize_t got = ::read(out[0], buffer, sizeof buffer);
      if (got > 0) {
        result.output.append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got == 0 && ended) break;
    }
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      // Goes round again because output written just before the exit may still be in the pipe.
      continue;
    }
    if (ended && ready == 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
      break;
    }
  }
  ::close(out[0]);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

AdbServer::AdbServer(int port) : port_(port) {
  // An adb client given no port reads this variable. The destructor body calls Kill before env_ is
  // destroyed.
  env_ = std::make_unique<ScopedEnv>("ANDROID_ADB_SERVER_PORT", std::to_string(port));
}

AdbServer::~AdbServer() { Kill(); }

namespace {

bool LocalPortAccepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

}  // namespace

void AdbServer::Kill() const {
  Adb({"kill-server"}, 10);
  // Waits for the port to stop accepting, so that a later server on it does not meet the old one.
  // Running out of time is not reported.
  Eventually([&] { return !LocalPortAccepts(port_); }, std::chrono::seconds(5));
}

CommandResult AdbServer::Adb(const std::vector<std::string>& arguments, int limitSeconds) const {
  std::vector<std::string> argv{kRealAdb, "-P", std::to_string(port_)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv, limitSeconds);
}

bool AdbServer::Connect(int devicePort) const {
  std::string target = "127.0.0.1:" + std::to_string(devicePort);
  // A repeated connect also counts as success, since "already connected to" contains the words
  // searched for.
  CommandResult result = Adb({"connect", target});
  // adb connect exits 0 even when it fails: its words tell.
  return result.output.find("connected to " + target) != std::string::npos && WaitForDevice(target);
}

std::vector<std::string> AdbServer::Devices() const {
  std::vector<std::string> serials;
  std::istringstream lines(Adb({"devices"}).output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    // The heading line has no tab, and states such as offline or unauthorized do not match, so
    // those entries are left out.
    if (tab != std::string::npos && line.compare(tab + 1, 6, "device") == 0) serials.push_back(line.substr(0, tab));
  }
  return serials;
}

bool AdbServer::WaitForDevice(const std::string& serial) const {
  return Eventually(
      [&] {
        for (const auto& listed : Devices()) {
          if (listed == serial) return true;
        }
        return false;
      },
      std::chrono::seconds(10));
}

}  // namespace velkor::testing
