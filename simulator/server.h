// SPDX-License-Identifier: Apache-2.0
// The TCP endpoint of the simulated recorder: listens, and gives every
// connection its own reader and its own session of the command service.
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live_connections.h"

#include "command_service.h"

namespace recsim {

struct ServerOptions {
  std::string bind_address = "127.0.0.1";
  unsigned short port = 8888;  // 0: any free port
  std::string listen_trigger;  // when set, listen only once this file exists
  int trigger_poll_ms = 20;
  int unterminated_ms = 300;   // quiet time before a request without line end
                               // is answered; 0: never
};

class Connection;

class Server {
 public:
  using ListeningHandler = std::function<void(const asio::ip::tcp::endpoint&)>;
  using ErrorHandler = std::function<void(const std::string&)>;

  Server(asio::io_context& io, CommandService& service, ServerOptions options);
  ~Server();

  // Waits for the trigger file (if any), then listens and calls
  // `on_listening` with the bound address; `on_error` when it cannot listen.
  void Start(ListeningHandler on_listening, ErrorHandler on_error);

  // Stops listening and closes every connection.
  void Stop();

 private:
  void WaitForTrigger();
  void Listen();
  void Accept();

  CommandService& service_;
  ServerOptions options_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer trigger_timer_;
  ListeningHandler on_listening_;
  ErrorHandler on_error_;
  LiveConnections<Connection> connections_;
  bool stopped_ = false;
};

}  // namespace recsim
