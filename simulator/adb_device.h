// SPDX-License-Identifier: Apache-2.0
// The simulated recorder as a device of the Android Debug Bridge: listens on
// a TCP port and speaks the bridge's transport protocol there the way a
// device (or an emulator) does, so that the real adb lists it.
//
// adb finds it in two ways: an adb server scans 127.0.0.1:5555, 5557, ...
// 5585 once when it starts and names what answers there "emulator-N" with N
// the port minus one (nothing needs to answer on N itself); and
// "adb connect 127.0.0.1:PORT" adds it as "127.0.0.1:PORT" at any time.
//
// Services, per OPEN:
//   tcp:9000   the recorder's JSON command service (one session of the
//              CommandService per stream); refused until it is enabled
//   shell:CMD  see adb_shell.h; "shell:" alone reads command lines
//   sync:      file transfer into the storage directory, see adb_sync.h
// Anything else is refused (answered with CLSE).
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "live_connections.h"

#include "adb_message.h"
#include "command_service.h"

namespace recsim {

struct AdbDeviceOptions {
  std::string bind_address = "127.0.0.1";
  unsigned short port = 5555;  // 0: any free port
  bool service_enabled = false;
  int unterminated_ms = 300;  // as for the TCP endpoint
  // Answers every CNXN with an AUTH token request and accepts no signature
  // or key: adb lists the device as "unauthorized".
  bool unauthorized = false;
  adb::DeviceIdentity identity;
  // Announced in the banner. Only what is served: no shell_v2, stat_v2,
  // ls_v2 or sendrecv_v2, so adb 29 keeps to the first protocol forms.
  std::set<std::string> features = {"fixed_push_mkdir"};
};

constexpr unsigned short kCommandServicePort = 9000;

class AdbConnection;

class AdbDevice {
 public:
  AdbDevice(asio::io_context& io, CommandService& service,
            AdbDeviceOptions options);
  ~AdbDevice();
  AdbDevice(const AdbDevice&) = delete;
  AdbDevice& operator=(const AdbDevice&) = delete;

  // Listens at once; false (with the reason) when it cannot.
  bool Start(asio::ip::tcp::endpoint* bound, std::string* error);

  // Stops listening and drops every transport.
  void Stop();

  // "adbenable" turns the command service on for good (until exit).
  bool service_enabled() const { return service_enabled_; }
  void EnableService() { service_enabled_ = true; }

  CommandService& service() { return service_; }
  const AdbDeviceOptions& options() const { return options_; }
  const std::string& banner() const { return banner_; }

 private:
  void Accept();

  CommandService& service_;
  const AdbDeviceOptions options_;
  const std::string banner_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer retry_timer_;
  LiveConnections<AdbConnection> connections_;
  bool service_enabled_;
  bool stopped_ = false;
};

}  // namespace recsim
