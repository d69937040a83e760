// SPDX-License-Identifier: Apache-2.0
#include "server.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "reply_player.h"

namespace recsim {

// One accepted connection. Reads continuously; its reply player sends the
// replies, each piece in one send call (another follows only for what the
// kernel did not take).
class Connection : public std::enable_shared_from_this<Connection>,
                   private ReplyOutput {
 public:
  // Members are initialised in declaration order, so socket_ must stay declared before player_,
  // whose constructor already takes the socket's executor.
  Connection(asio::ip::tcp::socket socket,
             std::unique_ptr<CommandService::Session> session,
             int unterminated_ms)
      : socket_(std::move(socket)),
        player_(socket_.get_executor(), std::move(session), unterminated_ms,
                *this) {}

  // Kept apart from the constructor because Read() calls shared_from_this(), which works only once
  // a shared_ptr owns the object.
  void Start() { Read(); }

  // May be called repeatedly. closed_ is set before the player is stopped, so a nested call
  // returns at once, and handlers that complete afterwards see the flag and do nothing.
  void Close() {
    if (closed_) return;
    closed_ = true;
    player_.Stop();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  void Read() {
    // The captured pointer keeps the connection, and with it buffer_, alive until the handler has
    // run.
    auto self = shared_from_this();
    socket_.async_read_some(
        asio::buffer(buffer_),
        [this, self](const asio::error_code& ec, std::size_t n) {
          OnRead(ec, n);
        });
  }

  void OnRead(const asio::error_code& ec, std::size_t n) {
    if (closed_) return;
    if (ec) {
      // End of input means only that the peer has finished sending; replies may still be due, so
      // the socket stays open and just the reading ends.
      if (ec == asio::error::eof) {
        player_.EndOfInput();
      } else {
        Close();
      }
      return;
    }
    Read();
    player_.Feed(std::string_view(buffer_.data(), n));
  }

  // The bytes move into piece_ because an asynchronous write needs them to stay in place until it
  // completes. One piece at a time: a second call before `sent` has run would overwrite piece_,
  // offset_ and sent_.
  void SendPiece(std::string piece, std::function<void()> sent) override {
    piece_ = std::move(piece);
    offset_ = 0;
    sent_ = std::move(sent);
    Write();
  }

  void Write() {
    auto self = shared_from_this();
    socket_.async_write_some(
        asio::buffer(piece_.data() + offset_, piece_.size() - offset_),
        [this, self](const asio::error_code& ec, std::size_t n) {
          if (closed_) return;
          if (ec) {
            Close();
            return;
          }
          // If the kernel takes 6000 of 10000 bytes, offset_ becomes 6000 and the next write
          // covers the remaining 4000.
          offset_ += n;
          if (offset_ < piece_.size()) {
            Write();
            return;
          }
          // Moved to a local first, since the callback may call SendPiece(), which assigns sent_
          // while the callback is still running.
          std::function<void()> sent = std::move(sent_);
          sent();
        });
  }

  void CloseOutput() override { Close(); }
  std::shared_ptr<void> KeepAlive() override { return shared_from_this(); }

  asio::ip::tcp::socket socket_;
  ReplyPlayer player_;
  std::array<char, 4096> buffer_{};
  std::string piece_;  // being sent
  std::size_t offset_ = 0;
  std::function<void()> sent_;
  bool closed_ = false;
};

Server::Server(asio::io_context& io, CommandService& service,
               ServerOptions options)
    : service_(service),
      options_(std::move(options)),
      acceptor_(io),
      trigger_timer_(io) {}

Server::~Server() { Stop(); }

// Both handlers are stored first because, without a trigger file, Listen() runs right here and may
// call either of them before Start() returns.
void Server::Start(ListeningHandler on_listening, ErrorHandler on_error) {
  on_listening_ = std::move(on_listening);
  on_error_ = std::move(on_error);
  if (options_.listen_trigger.empty()) {
    Listen();
  } else {
    WaitForTrigger();
  }
}

void Server::WaitForTrigger() {
  if (stopped_) return;
  std::error_code fs_ec;
  // The error_code overload does not throw; a failed lookup counts as "not there yet" and the
  // polling goes on.
  if (std::filesystem::exists(options_.listen_trigger, fs_ec)) {
    Listen();
    return;
  }
  trigger_timer_.expires_after(std::chrono::milliseconds(options_.trigger_poll_ms));
  trigger_timer_.async_wait([this](const asio::error_code& ec) {
    if (!ec) WaitForTrigger();
  });
}

void Server::Listen() {
  if (stopped_) return;
  asio::error_code ec;
  const asio::ip::address address =
      asio::ip::make_address(options_.bind_address, ec);
  if (ec) {
    if (on_error_) on_error_("bad bind address " + options_.bind_address);
    return;
  }
  const asio::ip::tcp::endpoint endpoint(address, options_.port);
  // Each step runs only if the ones before succeeded, so ec keeps the first error for the message.
  // Address reuse has to be set between open and bind to affect the bind.
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    asio::error_code ignored;
    acceptor_.close(ignored);
    if (on_error_) {
      on_error_("cannot listen on " + options_.bind_address + ":" +
                std::to_string(options_.port) + ": " + ec.message());
    }
    return;
  }
  // With port 0 the system picks the port, so the real one is known only after the bind.
  const asio::ip::tcp::endpoint bound = acceptor_.local_endpoint(ec);
  if (on_listening_) on_listening_(ec ? endpoint : bound);
  Accept();
}

void Server::Accept() {
  acceptor_.async_accept([this](const asio::error_code& ec,
                                asio::ip::tcp::socket socket) {
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      // For example out of file descriptors: try again a little later.
      std::cerr << "recorder-sim: accept: " << ec.message() << std::endl;
      // The trigger timer is free for this, as waiting for the file ends before Listen(). The
      // pause keeps a lasting error from turning into a busy loop.
      trigger_timer_.expires_after(std::chrono::milliseconds(100));
      trigger_timer_.async_wait([this](const asio::error_code& wait_ec) {
        if (!wait_ec && !stopped_) Accept();
      });
      return;
    }
    {
      asio::error_code ignored;
      // Without this, small pieces could be held back and merged by the kernel while earlier data
      // is unacknowledged.
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      auto connection = std::make_shared<Connection>(
          std::move(socket), service_.OpenSession(), options_.unterminated_ms);
      connections_.Add(connection);
      connection->Start();
    }
    Accept();
  });
}

void Server::Stop() {
  if (stopped_) return;
  stopped_ = true;
  asio::error_code ignored;
  trigger_timer_.cancel();
  acceptor_.close(ignored);
  connections_.CloseAll();
}

}  // namespace recsim
