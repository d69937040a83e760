#include "server.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <iostream>

namespace recsim {

// One accepted connection. Reads continuously; replies go out one after the
// other in the order of the requests, each after its planned delay, in its
// planned pieces.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket,
             std::unique_ptr<CommandService::Session> session,
             int unterminated_ms)
      : socket_(std::move(socket)),
        session_(std::move(session)),
        reply_timer_(socket_.get_executor()),
        idle_timer_(socket_.get_executor()),
        unterminated_ms_(unterminated_ms) {}

  void Start() { Read(); }

  void Close() {
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    reply_timer_.cancel();
    idle_timer_.cancel();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  void Read() {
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
      if (ec != asio::error::eof) {
        Close();
        return;
      }
      // The peer will send nothing more: answer a request that waits
      // without its line end, then close once every reply is out.
      read_done_ = true;
      idle_timer_.cancel();
      Enqueue(session_->TakeUnterminated());
      Pump();
      return;
    }
    Enqueue(session_->Feed(std::string_view(buffer_.data(), n)));
    ++generation_;
    if (unterminated_ms_ > 0 && session_->WaitingUnterminated()) ArmIdle();
    Read();
    Pump();
  }

  void ArmIdle() {
    auto self = shared_from_this();
    const std::uint64_t generation = generation_;
    idle_timer_.expires_after(std::chrono::milliseconds(unterminated_ms_));
    idle_timer_.async_wait([this, self, generation](const asio::error_code& ec) {
      if (ec || closed_ || generation != generation_) return;
      Enqueue(session_->TakeUnterminated());
      Pump();
    });
  }

  void Enqueue(std::vector<ReplyPlan> plans) {
    for (ReplyPlan& plan : plans) queue_.push_back(std::move(plan));
  }

  // Starts the next reply unless one is under way.
  void Pump() {
    if (closed_ || busy_) return;
    if (queue_.empty()) {
      if (read_done_) Close();
      return;
    }
    busy_ = true;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    if (current_.delay_ms > 0) {
      auto self = shared_from_this();
      reply_timer_.expires_after(std::chrono::milliseconds(current_.delay_ms));
      reply_timer_.async_wait([this, self](const asio::error_code& ec) {
        if (!ec && !closed_) Act();
      });
    } else {
      Act();
    }
  }

  void Act() {
    switch (current_.action) {
      case ReplyPlan::Action::kNothing:
        Done();
        return;
      case ReplyPlan::Action::kClose:
        Close();
        return;
      case ReplyPlan::Action::kSend:
        break;
    }
    const std::size_t size = current_.bytes.size();
    pieces_ = static_cast<std::size_t>(std::max(1, current_.pieces));
    if (pieces_ > size) pieces_ = std::max<std::size_t>(1, size);
    piece_ = 0;
    offset_ = 0;
    if (size == 0) {
      Done();
      return;
    }
    StartPiece();
  }

  // Piece k covers an even share of the bytes; the first ones take one byte
  // more when the size does not divide.
  void StartPiece() {
    const std::size_t size = current_.bytes.size();
    const std::size_t base = size / pieces_;
    const std::size_t extra = size % pieces_;
    piece_end_ = offset_ + base + (piece_ < extra ? 1 : 0);
    Write();
  }

  // One send call for the piece; only if the kernel takes part of it does
  // another follow for the rest.
  void Write() {
    auto self = shared_from_this();
    socket_.async_write_some(
        asio::buffer(current_.bytes.data() + offset_, piece_end_ - offset_),
        [this, self](const asio::error_code& ec, std::size_t n) {
          if (closed_) return;
          if (ec) {
            Close();
            return;
          }
          offset_ += n;
          if (offset_ < piece_end_) {
            Write();
            return;
          }
          if (++piece_ >= pieces_) {
            Done();
            return;
          }
          reply_timer_.expires_after(std::chrono::milliseconds(current_.gap_ms));
          reply_timer_.async_wait([this, self](const asio::error_code& wait_ec) {
            if (!wait_ec && !closed_) StartPiece();
          });
        });
  }

  void Done() {
    busy_ = false;
    Pump();
  }

  asio::ip::tcp::socket socket_;
  std::unique_ptr<CommandService::Session> session_;
  asio::steady_timer reply_timer_;
  asio::steady_timer idle_timer_;
  const int unterminated_ms_;
  std::array<char, 4096> buffer_{};
  std::deque<ReplyPlan> queue_;
  ReplyPlan current_;
  std::size_t pieces_ = 1;
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;
  std::size_t piece_end_ = 0;
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  bool read_done_ = false;
  bool closed_ = false;
};

Server::Server(asio::io_context& io, CommandService& service,
               ServerOptions options)
    : service_(service),
      options_(std::move(options)),
      acceptor_(io),
      trigger_timer_(io) {}

Server::~Server() { Stop(); }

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
      trigger_timer_.expires_after(std::chrono::milliseconds(100));
      trigger_timer_.async_wait([this](const asio::error_code& wait_ec) {
        if (!wait_ec && !stopped_) Accept();
      });
      return;
    }
    {
      asio::error_code ignored;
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
