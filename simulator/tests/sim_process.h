// Helpers for tests that run the real recorder-sim program: the process
// (stopped by its id), a TCP client for the command service, free ports and
// the statistics file.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"
#include "temp_dir.h"

extern char** environ;

namespace recsim::testing {

using Clock = std::chrono::steady_clock;

inline int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              Clock::now() - start)
                              .count());
}

// The program, started with the given options; stopped by its process id.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& options) {
    int pipe_fds[2];
    // Close-on-exec: other programs the test starts (adb) must not hold it.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {RECORDER_SIM_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    output_ = pipe_fds[0];
  }

  // Stops it as a user would, so it cleans up; kills it if that fails.
  ~SimProcess() {
    if (pid_ > 0 && Stop() < 0 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }

  // Waits for "recorder-sim listening on ADDR:PORT" and keeps the port.
  bool WaitListening(int timeout_ms = 10000) {
    return WaitForLine("recorder-sim listening on 127.0.0.1:", &port_, timeout_ms);
  }

  // Waits for "recorder-sim adb device on ADDR:PORT" (with --adb-port).
  bool WaitAdbDevice(int timeout_ms = 10000) {
    return WaitForLine("recorder-sim adb device on 127.0.0.1:", &adb_port_,
                       timeout_ms);
  }

  // SIGTERM, then the exit status (-1 when it did not exit normally in 5 s).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto start = Clock::now();
    int status = 0;
    while (MsSince(start) < 5000) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;  // the destructor kills it
  }

  bool started() const { return pid_ > 0; }
  int port() const { return port_; }
  int adb_port() const { return adb_port_; }

 private:
  // Reads standard output until a line starting with `prefix` and a port.
  bool WaitForLine(const std::string& prefix, int* port, int timeout_ms) {
    const auto start = Clock::now();
    while (MsSince(start) < timeout_ms) {
      const std::size_t at = seen_.find(prefix);
      const std::size_t end = seen_.find('\n', at);
      if (at != std::string::npos && end != std::string::npos) {
        *port = std::stoi(seen_.substr(at + prefix.size(), end - at - prefix.size()));
        return true;
      }
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buffer[256];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;  // the program ended
        seen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  int adb_port_ = 0;
  std::string seen_;
};

class Client {
 public:
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }

  // errno of the failed connect, or 0.
  int Connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return errno;
    }
    return 0;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // One read of whatever has arrived; nullopt on time-out, "" when closed.
  std::optional<std::string> ReadOnce(int timeout_ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
  }

  // One whole reply: the two prefix bytes, then as many bytes as they say.
  Json::Value ReadReply(int timeout_ms = 5000) {
    while (true) {
      if (pending_.size() >= 2) {
        const std::size_t length = (static_cast<unsigned char>(pending_[0]) << 8) |
                                   static_cast<unsigned char>(pending_[1]);
        if (pending_.size() >= 2 + length) {
          Json::Value reply;
          EXPECT_TRUE(Json::Reader().parse(pending_.substr(2, length), reply));
          pending_.erase(0, 2 + length);
          return reply;
        }
      }
      auto more = ReadOnce(timeout_ms);
      if (!more || more->empty()) {
        ADD_FAILURE() << "no reply";
        return Json::Value();
      }
      pending_ += *more;
    }
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

inline std::string Request(const std::string& method, const std::string& data, int seq) {
  std::string text = "{";
  if (!data.empty()) text += "\"data\":" + data + ",";
  return text + "\"method\":\"" + method + "\",\"request\":true,\"seq\":" +
         std::to_string(seq) + "}\n";
}

inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// True when nothing listens on 127.0.0.1:port (a bind there succeeds).
inline bool PortFree(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free =
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

// Waits until `condition` holds, at most `timeout_ms`.
template <typename Condition>
bool Eventually(Condition condition, int timeout_ms = 5000) {
  const auto start = Clock::now();
  while (!condition()) {
    if (MsSince(start) >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline Json::Value ReadStats(const std::string& path) {
  std::string text;
  std::string error;
  Json::Value stats;
  if (ReadWholeFile(path, &text, &error)) Json::Reader().parse(text, stats);
  return stats;
}

}  // namespace recsim::testing
