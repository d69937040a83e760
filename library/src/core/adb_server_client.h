// SPDX-License-Identifier: Apache-2.0
// The adb server's own protocol on its loopback port: what "adb -s SERIAL
// shell adbenable", "forward tcp:0 tcp:9000" and "forward --remove" ask the
// server, asked without starting an adb client process for each (one such
// process costs about 30 ms of a core; the request itself well under 1 ms),
// and a stream to a service of the recorder on the server's own socket,
// which needs no forward at all.
// A request is its length in four hex digits and its text; the answer is
// "OKAY", or "FAIL" with a hex4-counted message.
#ifndef VELKOR_CORE_ADB_SERVER_CLIENT_H_
#define VELKOR_CORE_ADB_SERVER_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "platform/env.h"

namespace velkor {

// The server's port: ANDROID_ADB_SERVER_PORT when it is a port number (as
// adb reads it), otherwise 5037.
std::uint16_t AdbServerPort(platform::Env& env);

// "000chost:version" for "host:version"; nullopt past the protocol's
// 65535-byte limit.
std::optional<std::string> EncodeAdbRequest(const std::string& text);

class AdbServerClient {
 public:
  // env must outlive the client. Each request is a connection of its own,
  // bounded by limit in all.
  AdbServerClient(platform::Env& env, std::uint16_t port, std::chrono::milliseconds limit);

  // Each request gives the server's answer, or why there is none:
  //   kConnectionRefused  no server listens there: the caller runs the adb
  //                       program instead, which starts one
  //   the cause the reason of the server's FAIL names (kNoDevice, kOffline,
  //   ..., else kAdbFailed), with that reason
  //   kReplyMalformed     the answer is not the server's protocol
  //   kConnectionClosed   the server closed before it answered in full
  //   kNoReply, kTimedOut no answer, or no end of the shell's output, within the limit

  // "host-serial:SERIAL:forward:tcp:0;tcp:9000": the port the server chose.
  Result<std::string> Forward(const std::string& serial);
  // "host-serial:SERIAL:killforward:tcp:PORT": nothing.
  Result<std::string> RemoveForward(const std::string& serial, std::uint16_t port);
  // "host:transport:SERIAL", then "shell:COMMAND": what the command
  // printed, read until the server closes.
  Result<std::string> Shell(const std::string& serial, const std::string& command);
  // "host:transport:SERIAL", then the service ("tcp:9000"): the connection,
  // from then on a stream to the service on the recorder. The limit bounds
  // the opening only. A recorder that refuses the service is
  // kConnectionClosed (adb's FAIL "closed").
  Result<std::unique_ptr<platform::Socket>> OpenService(const std::string& serial, const std::string& service);

 private:
  class Connection;
  platform::Env& env_;
  std::uint16_t port_;
  std::chrono::milliseconds limit_;
};

}  // namespace velkor

#endif  // VELKOR_CORE_ADB_SERVER_CLIENT_H_
