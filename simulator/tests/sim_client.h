// SPDX-License-Identifier: Apache-2.0
// Helpers for tests that run the real recorder-sim program (started through
// the shared test support's SimProcess): a TCP client for the command
// service, free ports and the statistics file.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"
#include "free_port.h"
#include "sim_process.h"
#include "test_env.h"
#include "temp_dir.h"

namespace recsim::testing {

using velkor::testing::SimProcess;
using velkor::testing::TempDir;

using Clock = std::chrono::steady_clock;

inline int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              Clock::now() - start)
                              .count());
}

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

// A loopback port nothing listens on.
inline int FreePort() { return velkor::testing::FreePort(); }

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
  return velkor::testing::Eventually(condition, std::chrono::milliseconds(timeout_ms));
}

inline Json::Value ReadStats(const std::string& path) {
  std::string text;
  std::string error;
  Json::Value stats;
  if (ReadWholeFile(path, &text, &error)) Json::Reader().parse(text, stats);
  return stats;
}

}  // namespace recsim::testing
