// SPDX-License-Identifier: Apache-2.0
// Sockets on POSIX: plain BSD sockets; the socket layer needs no start-up.
//
// An exchange with the recorder is a discard of what waits, a send and a
// receive, and each is one system call while nothing has to wait: the
// discard and the send do not block (MSG_DONTWAIT) and wait for room with
// poll only when there is none, and the receive blocks in recv itself,
// bounded by a receive time-out (SO_RCVTIMEO) that is set again only when
// the limit asked for differs from the one in force.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>

#include "platform/posix/posix_env.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/unique_fd.h"

namespace velkor::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What is left until the deadline, rounded up: a wait ends at its deadline,
// never a moment before it.
milliseconds LeftUntil(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

std::string Milliseconds(milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// Polls one descriptor for the events, again after a signal with what is
// left of the limit: >0 ready, 0 time-out, <0 failure (errno set).
int PollFor(int fd, short events, milliseconds limit) {
  pollfd entry{fd, events, 0};
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int rc = ::poll(&entry, 1, static_cast<int>(LeftUntil(deadline).count()));
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

class SocketLayer final : public SocketStartup {
 public:
  void Shutdown() override {}
};

class PosixSocket final : public Socket {
 public:
  explicit PosixSocket(UniqueFd fd) : fd_(std::move(fd)) {}

  bool valid() const override { return fd_.valid(); }

  Status Connect(std::uint16_t port) override {
    const std::string context = "connecting to 127.0.0.1:" + std::to_string(port);
    if (!valid()) return NoSocket(context);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc;
    do {
      rc = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::Ok() : PosixError(context, errno);
  }

  Result<size_t> Send(const char* data, size_t count, milliseconds limit) override {
    if (!valid()) return NoSocket("sending");
    const auto deadline = Clock::now() + limit;
    for (;;) {
      // MSG_NOSIGNAL: a vanished peer fails the call instead of killing the
      // host. MSG_DONTWAIT: a peer that stops reading cannot hold us; room
      // is waited for below, within the limit.
      ssize_t sent = ::send(fd_.get(), data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent >= 0) return static_cast<size_t>(sent);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return PosixError("sending", errno);
      const milliseconds left = LeftUntil(deadline);
      int ready = left.count() > 0 ? PollFor(fd_.get(), POLLOUT, left) : 0;
      if (ready < 0) return PosixError("waiting to send", errno);
      if (ready == 0) {
        return Status::Failure(Cause::kTimedOut,
                               "no room to send within " + Milliseconds(limit) + ": the peer does not read");
      }
    }
  }

  Result<size_t> Receive(char* buffer, size_t capacity, milliseconds limit) override {
    if (!valid()) return NoSocket("receiving");
    const auto deadline = Clock::now() + limit;
    milliseconds left = limit;
    for (;;) {
      int flags = 0;
      if (left.count() == 0) {
        flags = MSG_DONTWAIT;
      } else if (Status armed = ArmReceiveLimit(left); !armed.ok()) {
        return armed;
      }
      ssize_t got = ::recv(fd_.get(), buffer, capacity, flags);
      if (got > 0) return static_cast<size_t>(got);
      if (got == 0) return Status::Failure(Cause::kConnectionClosed, "the peer closed the connection");
      // A signal ends a recv with a time-out early even under SA_RESTART;
      // the wait goes on with what is left of the limit.
      if (errno == EINTR) {
        left = LeftUntil(deadline);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return Status::Failure(Cause::kNoReply, "nothing came within " + Milliseconds(limit));
      }
      return PosixError("receiving", errno);
    }
  }

  void Close() override { fd_.Close(); }

 private:
  static Status NoSocket(const std::string& context) {
    return Status::Failure(Cause::kConnectionClosed, context + ": the socket is closed");
  }

  // Bounds the next blocking recv by limit (SO_RCVTIMEO), with a system
  // call only when the limit differs from the one in force: an exchange's
  // replies are each awaited with the same limit.
  Status ArmReceiveLimit(milliseconds limit) {
    if (limit == armed_) return Status::Ok();
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(limit.count() / 1000);
    wait.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
      armed_ = milliseconds(-1);
      return PosixError("setting the receive time-out", errno);
    }
    armed_ = limit;
    return Status::Ok();
  }

  UniqueFd fd_;
  milliseconds armed_{0};  // the receive time-out in force; 0: none (waits without end)
};

}  // namespace

Result<std::unique_ptr<SocketStartup>> PosixEnv::StartSocketLayer() {
  return std::unique_ptr<SocketStartup>(std::make_unique<SocketLayer>());
}

Result<std::unique_ptr<Socket>> PosixEnv::NewLoopbackSocket() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return PosixError("making a socket", errno);
  return std::unique_ptr<Socket>(std::make_unique<PosixSocket>(std::move(fd)));
}

}  // namespace velkor::platform
