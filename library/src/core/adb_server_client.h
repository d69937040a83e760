// The adb server's own protocol on its loopback port: what "adb -s SERIAL
// shell adbenable", "forward tcp:0 tcp:9000" and "forward --remove" ask the
// server, asked without starting an adb client process for each (one such
// process costs about 30 ms of a core; the request itself well under 1 ms).
// A request is its length in four hex digits and its text; the answer is
// "OKAY", or "FAIL" with a hex4-counted message.
#ifndef VELKOR_CORE_ADB_SERVER_CLIENT_H_
#define VELKOR_CORE_ADB_SERVER_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/env.h"

namespace velkor {

// The server's port: ANDROID_ADB_SERVER_PORT when it is a port number (as
// adb reads it), otherwise 5037.
std::uint16_t AdbServerPort(platform::Env& env);

// "000chost:version" for "host:version"; nullopt past the protocol's
// 65535-byte limit.
std::optional<std::string> EncodeAdbRequest(const std::string& text);

// What one request came to.
struct AdbServerAnswer {
  enum class Kind {
    kUnreachable,  // no server listens: the caller runs the adb program
    kOkay,
    kRefused,  // the server said FAIL (no such device, offline, ...)
    kFailed,   // it broke the protocol or ran out of time
  };
  Kind kind = Kind::kUnreachable;
  std::string text;  // the port, the shell's output, or the reason
  bool okay() const { return kind == Kind::kOkay; }
};

class AdbServerClient {
 public:
  // env must outlive the client. Each request is a connection of its own,
  // bounded by limit in all.
  AdbServerClient(platform::Env& env, std::uint16_t port, std::chrono::milliseconds limit);

  // "host-serial:SERIAL:forward:tcp:0;tcp:9000": text is the port the
  // server chose.
  AdbServerAnswer Forward(const std::string& serial);
  // "host-serial:SERIAL:killforward:tcp:PORT"
  AdbServerAnswer RemoveForward(const std::string& serial, std::uint16_t port);
  // "host:transport:SERIAL", then "shell:COMMAND": text is what the command
  // printed, read until the server closes.
  AdbServerAnswer Shell(const std::string& serial, const std::string& command);

 private:
  class Connection;
  platform::Env& env_;
  std::uint16_t port_;
  std::chrono::milliseconds limit_;
};

}  // namespace velkor

#endif  // VELKOR_CORE_ADB_SERVER_CLIENT_H_
