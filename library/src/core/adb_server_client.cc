// SPDX-License-Identifier: Apache-2.0
#include "core/adb_server_client.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/adb_place.h"
#include "base/adb_words.h"

namespace velkor {

namespace {

// Puts requests to the adb server over a loopback socket and turns its replies into results. Each
// request of the client builds a Connection of its own, connects, sends, checks the answer and
// then reads what payload there is, returning at the first failure. The deadline is fixed when the
// Connection is built, and its sends and receives share the time left. The socket goes away with
// the Connection, except where a stream is opened and the caller takes it over.
constexpr std::uint16_t kDefaultServerPort = 5037;
// The largest length that four hex digits can state.
constexpr size_t kLongestRequest = 0xFFFF;
// A shell's output past this is not kept: adbenable prints a line at most.
constexpr size_t kShellOutputLimit = 64 * 1024;

// Takes exactly four digits in either case, so "001A" gives 26 and the result cannot pass 65535. A
// sign, a blank or a shorter text gives nullopt.
std::optional<unsigned> ParseHex4(const std::string& text) {
  if (text.size() != 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return value;
}

// The answer did not follow the server's protocol.
Status NotItsProtocol(const std::string& step) {
  return Status::Failure(Cause::kReplyMalformed, "adb server: not its protocol in the answer to " + step);
}

}  // namespace

// An unset variable and one that does not parse as a port both lead to the default.
std::uint16_t AdbServerPort(platform::Env& env) {
  std::optional<std::string> value = env.GetVariable("ANDROID_ADB_SERVER_PORT");
  std::optional<std::uint16_t> port = value ? ParsePort(*value) : std::nullopt;
  return port ? *port : kDefaultServerPort;
}

std::optional<std::string> EncodeAdbRequest(const std::string& text) {
  if (text.size() > kLongestRequest) return std::nullopt;
  // Four digits and the terminating zero; the size check above keeps the number from needing a
  // fifth digit.
  char length[5];
  std::snprintf(length, sizeof length, "%04x", static_cast<unsigned>(text.size()));
  return std::string(length) + text;
}

// One connection to the server, every wait within one deadline.
class AdbServerClient::Connection {
 public:
  // The deadline is computed once here. The limit is kept beside it only to word the timeout
  // messages.
  Connection(platform::Env& env, std::chrono::milliseconds limit)
      : env_(env), deadline_(env.SteadyNow() + limit), limit_(limit) {}

  // Must succeed before anything is sent or read, because socket_ is null until then.
  Status Connect(std::uint16_t port) {
    Result<std::unique_ptr<platform::Socket>> made = env_.NewLoopbackSocket();
    if (!made.ok()) return made.status().Within("adb server");
    socket_ = std::move(made).value();
    return socket_->Connect(port).Within("adb server");
  }

  Status Send(const std::string& text) {
    std::optional<std::string> request = EncodeAdbRequest(text);
    if (!request) return Status::Failure(Cause::kInvalidArgument, "adb server: a request past 65535 bytes");
    size_t sent = 0;
    // The socket may take only part of the request, so each round goes on from the first unsent
    // byte with the time still left.
    while (sent < request->size()) {
      Result<size_t> now = socket_->Send(request->data() + sent, request->size() - sent, Left());
      if (!now.ok()) return now.status().Within("adb server: not sent");
      sent += now.value();
    }
    return Status::Ok();
  }

  // Exactly count bytes, or why they did not come.
  Result<std::string> Read(size_t count, const std::string& step) {
    std::string bytes;
    while (bytes.size() < count) {
      char buffer[4096];
      // Asks for no more than is still missing: bytes after the count belong to the next field, or
      // to the stream handed to the caller.
      Result<size_t> got = socket_->Receive(buffer, std::min(sizeof buffer, count - bytes.size()), Left());
      if (!got.ok()) return NoAnswer(got.status(), step);
      bytes.append(buffer, got.value());
    }
    return bytes;
  }

  // Everything up to the server's close, at most limit bytes kept.
  Result<std::string> ReadToEnd(size_t limit, const std::string& step) {
    std::string kept;
    // Goes on receiving after the limit is reached and drops the excess, so the call still ends at
    // the server's close.
    for (;;) {
      char buffer[4096];
      Result<size_t> got = socket_->Receive(buffer, sizeof buffer, Left());
      if (!got.ok()) {
        if (got.status().cause() == Cause::kConnectionClosed) return kept;  // the end of the output
        // Silence here means the output did not end in time, so it is reported as a timeout rather
        // than as a missing answer.
        if (got.status().cause() != Cause::kNoReply) return got.status().Within("adb server: " + step);
        return Status::Failure(Cause::kTimedOut, "adb server: " + step + " did not end within " + Within());
      }
      // With 65000 bytes kept and 4096 received, only the first 536 are added.
      if (kept.size() < limit) kept.append(buffer, std::min(got.value(), limit - kept.size()));
    }
  }

  // A hex4-counted text.
  Result<std::string> ReadCounted(const std::string& step) {
    Result<std::string> length = Read(4, step);
    if (!length.ok()) return length;
    std::optional<unsigned> count = ParseHex4(length.value());
    if (!count) return NotItsProtocol(step);
    return Read(*count, step);
  }

  // The connection, for its new owner.
  std::unique_ptr<platform::Socket> Release() { return std::move(socket_); }

  // "OKAY", or the FAIL with its reason, in adb's words and with the cause
  // they name.
  Status Answer(const std::string& step) {
    // Takes only the four status bytes on success, leaving what follows for the next read.
    Result<std::string> status = Read(4, step);
    if (!status.ok()) return status.status();
    if (status.value() == "OKAY") return Status::Ok();
    if (status.value() != "FAIL") return NotItsProtocol(step);
    Result<std::string> reason = ReadCounted(step);
    // A reason that is empty or could not be read still leaves a refusal, worded with the step's
    // name.
    std::string why = reason.ok() && !reason.value().empty() ? reason.value() : "refused " + step;
    // The server's word when the device closed the stream it asked for.
    if (why == "closed") return Status::Failure(Cause::kConnectionClosed, "adb server: the recorder closed " + step);
    return Status::Failure(CauseOfAdbWords(why, Cause::kAdbFailed), "adb server: " + why);
  }

 private:
  // Never negative: once the deadline has passed, the socket is given a wait of zero. Less than a
  // millisecond also counts as zero.
  std::chrono::milliseconds Left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - env_.SteadyNow());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
  }

  // Whole seconds are shown as such: 10000 gives "10 s", 1500 gives "1500 ms".
  std::string Within() const {
    return limit_.count() % 1000 == 0 ? std::to_string(limit_.count() / 1000) + " s"
                                      : std::to_string(limit_.count()) + " ms";
  }

  // Only silence is worded with the limit; other causes, such as a closed connection, keep their
  // own status and gain the step as context.
  Status NoAnswer(const Status& why, const std::string& step) const {
    if (why.cause() == Cause::kNoReply) {
      return Status::Failure(Cause::kNoReply, "adb server: no answer to " + step + " within " + Within());
    }
    return why.Within("adb server: no answer to " + step);
  }

  platform::Env& env_;
  const std::chrono::steady_clock::time_point deadline_;
  const std::chrono::milliseconds limit_;
  std::unique_ptr<platform::Socket> socket_;
};

AdbServerClient::AdbServerClient(platform::Env& env, std::uint16_t port, std::chrono::milliseconds limit)
    : env_(env), port_(port), limit_(limit) {}

Result<std::string> AdbServerClient::Forward(const std::string& serial) {
  Connection connection(env_, limit_);
  if (Status connected = connection.Connect(port_); !connected.ok()) return connected;
  if (Status sent = connection.Send("host-serial:" + serial + ":forward:tcp:0;tcp:9000"); !sent.ok()) return sent;
  // One OKAY for the device found, one for the forward made, then its port.
  for (int step = 0; step < 2; ++step) {
    if (Status answer = connection.Answer("forward"); !answer.ok()) return answer;
  }
  // The port is returned as the text the server sent, not parsed here.
  return connection.ReadCounted("forward");
}

Result<std::string> AdbServerClient::RemoveForward(const std::string& serial, std::uint16_t port) {
  Connection connection(env_, limit_);
  if (Status connected = connection.Connect(port_); !connected.ok()) return connected;
  Status sent = connection.Send("host-serial:" + serial + ":killforward:tcp:" + std::to_string(port));
  if (!sent.ok()) return sent;
  // Two answers are awaited here as well, but no text follows them, so success is an empty string.
  for (int step = 0; step < 2; ++step) {
    if (Status answer = connection.Answer("forward --remove"); !answer.ok()) return answer;
  }
  return std::string();
}

Result<std::string> AdbServerClient::Shell(const std::string& serial, const std::string& command) {
  Connection connection(env_, limit_);
  if (Status connected = connection.Connect(port_); !connected.ok()) return connected;
  // Both requests must go over the same connection: the first ties it to the device, and the
  // second is then meant for that device.
  if (Status sent = connection.Send("host:transport:" + serial); !sent.ok()) return sent;
  if (Status answer = connection.Answer("transport"); !answer.ok()) return answer;
  if (Status sent = connection.Send("shell:" + command); !sent.ok()) return sent;
  if (Status answer = connection.Answer("shell"); !answer.ok()) return answer;
  // Success means that the shell was opened and its output ended; the command's own exit status is
  // not part of the result.
  return connection.ReadToEnd(kShellOutputLimit, "shell");
}

Result<std::unique_ptr<platform::Socket>> AdbServerClient::OpenService(const std::string& serial,
                                                                       const std::string& service) {
  Connection connection(env_, limit_);
  if (Status connected = connection.Connect(port_); !connected.ok()) return connected;
  if (Status sent = connection.Send("host:transport:" + serial); !sent.ok()) return sent;
  if (Status answer = connection.Answer("transport"); !answer.ok()) return answer;
  if (Status sent = connection.Send(service); !sent.ok()) return sent;
  if (Status answer = connection.Answer(service); !answer.ok()) return answer;
  // Moves the socket out before the Connection is destroyed, so the stream stays open. From here
  // the caller owns it and the deadline no longer applies.
  return connection.Release();
}

}  // namespace velkor
