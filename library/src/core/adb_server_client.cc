#include "core/adb_server_client.h"

#include "base/adb_place.h"

#include <cstdio>
#include <memory>

namespace velkor {

namespace {

constexpr std::uint16_t kDefaultServerPort = 5037;
constexpr size_t kLongestRequest = 0xFFFF;
// A shell's output past this is not kept: adbenable prints a line at most.
constexpr size_t kShellOutputLimit = 64 * 1024;

std::optional<unsigned> ParseHex4(const std::string& text) {
  if (text.size() != 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

AdbServerAnswer Failed(std::string why) { return {AdbServerAnswer::Kind::kFailed, std::move(why)}; }
AdbServerAnswer Refused(std::string why) { return {AdbServerAnswer::Kind::kRefused, std::move(why)}; }
AdbServerAnswer Okay(std::string text = {}) { return {AdbServerAnswer::Kind::kOkay, std::move(text)}; }

}  // namespace

std::uint16_t AdbServerPort(platform::Env& env) {
  std::optional<std::string> value = env.GetVariable("ANDROID_ADB_SERVER_PORT");
  std::optional<std::uint16_t> port = value ? ParsePort(*value) : std::nullopt;
  return port ? *port : kDefaultServerPort;
}

std::optional<std::string> EncodeAdbRequest(const std::string& text) {
  if (text.size() > kLongestRequest) return std::nullopt;
  char length[5];
  std::snprintf(length, sizeof length, "%04x", static_cast<unsigned>(text.size()));
  return std::string(length) + text;
}

// One connection to the server, every wait within one deadline.
class AdbServerClient::Connection {
 public:
  Connection(platform::Env& env, std::chrono::milliseconds limit)
      : env_(env), deadline_(env.SteadyNow() + limit), socket_(env.NewLoopbackSocket()) {}

  bool Connect(std::uint16_t port) { return socket_ && socket_->valid() && socket_->Connect(port); }

  bool Send(const std::string& text) {
    std::optional<std::string> request = EncodeAdbRequest(text);
    if (!request) return false;
    size_t sent = 0;
    while (sent < request->size()) {
      if (!socket_->valid() || socket_->WaitWritable(Left()) <= 0) return false;
      int now = socket_->Send(request->data() + sent, static_cast<int>(request->size() - sent));
      if (now < 0) return false;
      sent += static_cast<size_t>(now);
    }
    return true;
  }

  // Exactly count bytes; nullopt when the server closed first or time ran out.
  std::optional<std::string> Read(size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      if (socket_->WaitReadable(Left()) <= 0) return std::nullopt;
      char buffer[4096];
      int got = socket_->Receive(buffer, static_cast<int>(std::min(sizeof buffer, count - bytes.size())));
      if (got <= 0) return std::nullopt;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }

  // Everything up to the server's close (at most limit bytes kept); false
  // when time ran out first.
  bool ReadToEnd(std::string* out, size_t limit) {
    for (;;) {
      if (socket_->WaitReadable(Left()) <= 0) return false;
      char buffer[4096];
      int got = socket_->Receive(buffer, static_cast<int>(sizeof buffer));
      if (got == 0) return true;
      if (got < 0) return false;
      if (out->size() < limit) out->append(buffer, std::min(static_cast<size_t>(got), limit - out->size()));
    }
  }

  // A hex4-counted text.
  std::optional<std::string> ReadCounted() {
    std::optional<std::string> length = Read(4);
    if (!length) return std::nullopt;
    std::optional<unsigned> count = ParseHex4(*length);
    if (!count) return std::nullopt;
    return Read(*count);
  }

  // "OKAY", or the FAIL's reason as an answer.
  std::optional<AdbServerAnswer> Status(const char* step) {
    std::optional<std::string> status = Read(4);
    if (!status) return Failed(std::string("adb server: no answer to ") + step);
    if (*status == "OKAY") return std::nullopt;
    if (*status == "FAIL") {
      std::optional<std::string> reason = ReadCounted();
      return Refused("adb server: " + (reason && !reason->empty() ? *reason : std::string("refused ") + step));
    }
    return Failed(std::string("adb server: not its protocol in the answer to ") + step);
  }

 private:
  std::chrono::milliseconds Left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - env_.SteadyNow());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
  }

  platform::Env& env_;
  std::chrono::steady_clock::time_point deadline_;
  std::unique_ptr<platform::Socket> socket_;
};

AdbServerClient::AdbServerClient(platform::Env& env, std::uint16_t port, std::chrono::milliseconds limit)
    : env_(env), port_(port), limit_(limit) {}

AdbServerAnswer AdbServerClient::Forward(const std::string& serial) {
  Connection connection(env_, limit_);
  if (!connection.Connect(port_)) return {};
  if (!connection.Send("host-serial:" + serial + ":forward:tcp:0;tcp:9000")) return Failed("adb server: not sent");
  // One OKAY for the device found, one for the forward made, then its port.
  for (int step = 0; step < 2; ++step) {
    if (auto failed = connection.Status("forward")) return *failed;
  }
  std::optional<std::string> port = connection.ReadCounted();
  if (!port) return Failed("adb server: no port in the answer to forward");
  return Okay(*port);
}

AdbServerAnswer AdbServerClient::RemoveForward(const std::string& serial, std::uint16_t port) {
  Connection connection(env_, limit_);
  if (!connection.Connect(port_)) return {};
  if (!connection.Send("host-serial:" + serial + ":killforward:tcp:" + std::to_string(port))) {
    return Failed("adb server: not sent");
  }
  for (int step = 0; step < 2; ++step) {
    if (auto failed = connection.Status("forward --remove")) return *failed;
  }
  return Okay();
}

AdbServerAnswer AdbServerClient::Shell(const std::string& serial, const std::string& command) {
  Connection connection(env_, limit_);
  if (!connection.Connect(port_)) return {};
  if (!connection.Send("host:transport:" + serial)) return Failed("adb server: not sent");
  if (auto failed = connection.Status("transport")) return *failed;
  if (!connection.Send("shell:" + command)) return Failed("adb server: not sent");
  if (auto failed = connection.Status("shell")) return *failed;
  std::string output;
  if (!connection.ReadToEnd(&output, kShellOutputLimit)) return Failed("adb server: shell did not end in time");
  return Okay(std::move(output));
}

}  // namespace velkor
