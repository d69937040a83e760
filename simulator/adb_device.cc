#include "adb_device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>

#include "adb_shell.h"
#include "adb_sync.h"

namespace recsim {
namespace {

using adb::Message;

// The forms of OPEN that reach the command service ("adb forward ... tcp:9000"
// sends the first).
bool IsCommandServiceOpen(const std::string& service) {
  const std::string port = std::to_string(kCommandServicePort);
  return service == "tcp:" + port || service == "tcp:localhost:" + port ||
         service == "tcp:127.0.0.1:" + port;
}

}  // namespace

// One stream of a transport. Its output goes out as WRTE messages, one at a
// time: the next only after the host's OKAY for the previous.
class AdbStream : public std::enable_shared_from_this<AdbStream> {
 public:
  AdbStream(AdbConnection& connection, std::uint32_t local_id,
            std::uint32_t remote_id)
      : connection_(connection), local_id_(local_id), remote_id_(remote_id) {}
  virtual ~AdbStream() = default;

  // After the OPEN has been accepted.
  virtual void Begin() {}
  // Bytes of a WRTE from the host.
  virtual void OnData(std::string_view bytes) = 0;

  // The stream is over (closed by either side, or the transport went).
  void End() {
    if (ended_) return;
    ended_ = true;
    OnEnd();
  }

  std::uint32_t local_id() const { return local_id_; }
  std::uint32_t remote_id() const { return remote_id_; }
  bool ended() const { return ended_; }

  // For the connection's flow control.
  std::deque<std::string> outgoing;  // each entry goes out in its own WRTE(s)
  bool awaiting_ack = false;
  bool closing = false;  // send CLSE once everything is out and acknowledged

 protected:
  virtual void OnEnd() {}
  void Write(std::string bytes);
  void Close();
  AdbConnection& connection() { return connection_; }

 private:
  AdbConnection& connection_;  // valid while not ended
  const std::uint32_t local_id_;
  const std::uint32_t remote_id_;
  bool ended_ = false;
};

// One TCP connection from an adb server: the transport and its streams.
class AdbConnection : public std::enable_shared_from_this<AdbConnection> {
 public:
  AdbConnection(asio::ip::tcp::socket socket, AdbDevice& device)
      : socket_(std::move(socket)), device_(device) {}
  ~AdbConnection() { EndStreams(); }

  void Start() { Read(); }

  void Close() {
    if (closed_) return;
    closed_ = true;
    EndStreams();
    write_queue_.clear();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  AdbDevice& device() { return device_; }
  asio::any_io_executor executor() { return socket_.get_executor(); }

  void StreamWrite(AdbStream& stream, std::string bytes) {
    if (stream.ended() || stream.closing || bytes.empty()) return;
    stream.outgoing.push_back(std::move(bytes));
    Pump(stream);
  }

  void StreamClose(AdbStream& stream) {
    if (stream.ended() || stream.closing) return;
    stream.closing = true;
    Pump(stream);
  }

 private:
  void Read() {
    auto self = shared_from_this();
    socket_.async_read_some(
        asio::buffer(buffer_),
        [this, self](const asio::error_code& ec, std::size_t n) {
          if (closed_) return;
          if (ec) {
            Close();
            return;
          }
          reader_.Feed(std::string_view(buffer_.data(), n));
          Message message;
          std::string error;
          while (!closed_) {
            const auto result = reader_.Next(&message, &error);
            if (result == adb::MessageReader::Result::kNeedMore) break;
            if (result == adb::MessageReader::Result::kError) {
              std::cerr << "recorder-sim: adb transport: " << error
                        << "; dropping the connection" << std::endl;
              Close();
              return;
            }
            Handle(message);
          }
          if (!closed_) Read();
        });
  }

  void Handle(const Message& message) {
    if (device_.options().unauthorized) {
      RefuseAuthorization(message);
      return;
    }
    if (message.command == adb::kCnxn) {
      HandleConnect(message);
      return;
    }
    // Nothing but CNXN counts before the handshake.
    if (!online_) return;
    switch (message.command) {
      case adb::kOpen:
        HandleOpen(message);
        break;
      case adb::kWrte:
        HandleWrite(message);
        break;
      case adb::kOkay:
        HandleOkay(message);
        break;
      case adb::kClse:
        HandleClose(message);
        break;
      default:
        break;  // AUTH (never asked for) and anything unknown
    }
  }

  // --adb-unauthorized: a CNXN or a signature gets a new token to sign; a
  // public key is never accepted (a real device would now ask its user).
  void RefuseAuthorization(const Message& message) {
    constexpr std::uint32_t kAuthToken = 1;
    constexpr std::uint32_t kAuthSignature = 2;
    constexpr std::size_t kTokenSize = 20;
    const bool asks = message.command == adb::kCnxn ||
                      (message.command == adb::kAuth && message.arg0 == kAuthSignature);
    if (asks) Send({adb::kAuth, kAuthToken, 0, std::string(kTokenSize, '\x5a')});
  }

  void HandleConnect(const Message& message) {
    // A second CNXN starts the transport over.
    EndStreams();
    const std::uint32_t version =
        std::min(message.arg0, adb::kVersionSkipChecksum);
    reader_.set_check_checksums(version < adb::kVersionSkipChecksum);
    const std::uint32_t peer_max =
        message.arg1 == 0 ? adb::kMinMaxPayload : message.arg1;
    max_payload_ = std::min(peer_max, adb::kDeviceMaxPayload);
    if (!online_) device_.service().CountAdb(AdbEvent::kConnection);
    online_ = true;
    Send({adb::kCnxn, adb::kVersionSkipChecksum, adb::kDeviceMaxPayload,
          device_.banner()});
  }

  void HandleOpen(const Message& message);

  void HandleWrite(const Message& message) {
    const auto it = streams_.find(message.arg1);
    if (it == streams_.end() || it->second->remote_id() != message.arg0) {
      return;
    }
    std::shared_ptr<AdbStream> stream = it->second;
    Send({adb::kOkay, stream->local_id(), stream->remote_id(), {}});
    if (!stream->closing) stream->OnData(message.payload);
  }

  void HandleOkay(const Message& message) {
    const auto it = streams_.find(message.arg1);
    if (it == streams_.end() || it->second->remote_id() != message.arg0) {
      return;
    }
    std::shared_ptr<AdbStream> stream = it->second;
    stream->awaiting_ack = false;
    Pump(*stream);
  }

  void HandleClose(const Message& message) {
    // The host also answers our own CLSE with one; that stream is gone.
    const auto it = streams_.find(message.arg1);
    if (it == streams_.end() ||
        (message.arg0 != 0 && it->second->remote_id() != message.arg0)) {
      return;
    }
    std::shared_ptr<AdbStream> stream = it->second;
    streams_.erase(it);
    stream->End();
  }

  void Pump(AdbStream& stream) {
    if (closed_ || stream.ended() || stream.awaiting_ack) return;
    if (!stream.outgoing.empty()) {
      std::string& front = stream.outgoing.front();
      const std::size_t n = std::min<std::size_t>(front.size(), max_payload_);
      Send({adb::kWrte, stream.local_id(), stream.remote_id(), front.substr(0, n)});
      front.erase(0, n);
      if (front.empty()) stream.outgoing.pop_front();
      stream.awaiting_ack = true;
      return;
    }
    if (stream.closing) {
      Send({adb::kClse, stream.local_id(), stream.remote_id(), {}});
      auto keep = stream.shared_from_this();
      streams_.erase(stream.local_id());
      keep->End();
    }
  }

  void Accept(std::uint32_t remote_id, std::shared_ptr<AdbStream> stream) {
    streams_[stream->local_id()] = stream;
    Send({adb::kOkay, stream->local_id(), remote_id, {}});
    stream->Begin();
  }

  void Refuse(std::uint32_t remote_id) { Send({adb::kClse, 0, remote_id, {}}); }

  std::uint32_t NewLocalId() {
    do {
      ++next_id_;
    } while (next_id_ == 0 || streams_.count(next_id_) > 0);
    return next_id_;
  }

  void EndStreams() {
    auto streams = std::move(streams_);
    streams_.clear();
    for (auto& [id, stream] : streams) stream->End();
  }

  void Send(const Message& message) {
    if (closed_) return;
    write_queue_.push_back(adb::Encode(message));
    if (!writing_) WriteNext();
  }

  void WriteNext() {
    if (closed_ || write_queue_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(write_queue_.front()),
                      [this, self](const asio::error_code& ec, std::size_t) {
                        if (closed_) return;
                        if (ec) {
                          Close();
                          return;
                        }
                        write_queue_.pop_front();
                        WriteNext();
                      });
  }

  asio::ip::tcp::socket socket_;
  AdbDevice& device_;
  std::array<char, 64 * 1024> buffer_{};
  adb::MessageReader reader_;
  std::deque<std::string> write_queue_;
  bool writing_ = false;
  bool online_ = false;
  bool closed_ = false;
  std::uint32_t max_payload_ = adb::kMinMaxPayload;
  std::uint32_t next_id_ = 0;
  std::map<std::uint32_t, std::shared_ptr<AdbStream>> streams_;
};

void AdbStream::Write(std::string bytes) {
  if (!ended_) connection_.StreamWrite(*this, std::move(bytes));
}

void AdbStream::Close() {
  if (!ended_) connection_.StreamClose(*this);
}

namespace {

// "tcp:9000": one session of the command service. Replies follow their
// plans (delay, pieces, close, silence) as on the TCP endpoint; each piece
// goes out in a WRTE of its own.
class CommandStream : public AdbStream {
 public:
  CommandStream(AdbConnection& connection, std::uint32_t local_id,
                std::uint32_t remote_id, int unterminated_ms)
      : AdbStream(connection, local_id, remote_id),
        session_(connection.device().service().OpenSession()),
        reply_timer_(connection.executor()),
        idle_timer_(connection.executor()),
        unterminated_ms_(unterminated_ms) {}

  void OnData(std::string_view bytes) override {
    Enqueue(session_->Feed(bytes));
    ++generation_;
    if (unterminated_ms_ > 0 && session_->WaitingUnterminated()) ArmIdle();
    Pump();
  }

 private:
  void OnEnd() override {
    queue_.clear();
    reply_timer_.cancel();
    idle_timer_.cancel();
  }

  std::shared_ptr<CommandStream> self() {
    return std::static_pointer_cast<CommandStream>(shared_from_this());
  }

  void ArmIdle() {
    auto keep = self();
    const std::uint64_t generation = generation_;
    idle_timer_.expires_after(std::chrono::milliseconds(unterminated_ms_));
    idle_timer_.async_wait([this, keep, generation](const asio::error_code& ec) {
      if (ec || ended() || generation != generation_) return;
      Enqueue(session_->TakeUnterminated());
      Pump();
    });
  }

  void Enqueue(std::vector<ReplyPlan> plans) {
    for (ReplyPlan& plan : plans) queue_.push_back(std::move(plan));
  }

  void Pump() {
    if (ended() || closing || busy_ || queue_.empty()) return;
    busy_ = true;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    After(current_.delay_ms, [this] { Act(); });
  }

  void Act() {
    switch (current_.action) {
      case ReplyPlan::Action::kNothing:
        Done();
        return;
      case ReplyPlan::Action::kClose:
        queue_.clear();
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
    SendPiece();
  }

  // As on the TCP endpoint: even shares, the first ones a byte longer.
  void SendPiece() {
    const std::size_t size = current_.bytes.size();
    const std::size_t length =
        size / pieces_ + (piece_ < size % pieces_ ? 1 : 0);
    Write(current_.bytes.substr(offset_, length));
    offset_ += length;
    if (++piece_ >= pieces_) {
      Done();
      return;
    }
    After(current_.gap_ms, [this] { SendPiece(); });
  }

  void Done() {
    busy_ = false;
    Pump();
  }

  template <typename Action>
  void After(int delay_ms, Action action) {
    if (delay_ms <= 0) {
      action();
      return;
    }
    auto keep = self();
    reply_timer_.expires_after(std::chrono::milliseconds(delay_ms));
    reply_timer_.async_wait([this, keep, action](const asio::error_code& ec) {
      if (!ec && !ended()) action();
    });
  }

  std::unique_ptr<CommandService::Session> session_;
  asio::steady_timer reply_timer_;
  asio::steady_timer idle_timer_;
  const int unterminated_ms_;
  std::deque<ReplyPlan> queue_;
  ReplyPlan current_;
  bool busy_ = false;
  std::size_t pieces_ = 1;
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;
  std::uint64_t generation_ = 0;
};

class ShellStream : public AdbStream {
 public:
  ShellStream(AdbConnection& connection, std::uint32_t local_id,
              std::uint32_t remote_id, std::string command)
      : AdbStream(connection, local_id, remote_id),
        command_(std::move(command)) {}

  void Begin() override {
    if (command_.empty()) return;  // interactive: wait for lines
    Carry(adb::RunShellCommand(command_));
    Close();
  }

  void OnData(std::string_view bytes) override {
    if (!command_.empty()) return;  // a command's stream takes no input
    for (const adb::ShellOutcome& outcome : interactive_.Feed(bytes)) {
      if (Carry(outcome)) {
        Close();
        return;
      }
    }
  }

 private:
  // Carries out one command's effects; true for "exit".
  bool Carry(const adb::ShellOutcome& outcome) {
    AdbDevice& device = connection().device();
    if (outcome.ran) device.service().CountAdb(AdbEvent::kShellCommand);
    if (outcome.enable_service) device.EnableService();
    Write(outcome.output);
    return outcome.exit;
  }

  const std::string command_;
  adb::InteractiveShell interactive_;
};

class SyncStream : public AdbStream {
 public:
  SyncStream(AdbConnection& connection, std::uint32_t local_id,
             std::uint32_t remote_id)
      : AdbStream(connection, local_id, remote_id),
        sync_([service = &connection.device().service()] {
                return service->StorageDir();
              },
              Events(connection.device().service())) {}

  void OnData(std::string_view bytes) override {
    std::string out;
    const bool open = sync_.Feed(bytes, &out);
    Write(std::move(out));
    if (!open) Close();
  }

 private:
  static adb::SyncEvents Events(CommandService& service) {
    adb::SyncEvents events;
    events.pushed = [&service](const std::filesystem::path&) {
      service.CountAdb(AdbEvent::kPush);
    };
    events.push_failed = [&service](const std::string& message) {
      std::cerr << "recorder-sim: adb push refused: " << message << std::endl;
      service.CountAdb(AdbEvent::kPushFailure);
    };
    return events;
  }

  adb::SyncSession sync_;
};

}  // namespace

void AdbConnection::HandleOpen(const Message& message) {
  const std::uint32_t remote_id = message.arg0;
  if (remote_id == 0) return;
  const std::string service = adb::ServiceName(message.payload);
  CommandService& commands = device_.service();

  if (service.rfind("tcp:", 0) == 0) {
    if (IsCommandServiceOpen(service) && device_.service_enabled()) {
      commands.CountAdb(AdbEvent::kTcpOpen);
      Accept(remote_id, std::make_shared<CommandStream>(
                            *this, NewLocalId(), remote_id,
                            device_.options().unterminated_ms));
    } else {
      // Like a recorder whose service was not prepared: nothing listens.
      commands.CountAdb(AdbEvent::kTcpRefused);
      Refuse(remote_id);
    }
    return;
  }
  if (service.rfind("shell:", 0) == 0) {
    Accept(remote_id, std::make_shared<ShellStream>(*this, NewLocalId(), remote_id,
                                                    service.substr(6)));
    return;
  }
  if (service == "sync:") {
    Accept(remote_id, std::make_shared<SyncStream>(*this, NewLocalId(), remote_id));
    return;
  }
  Refuse(remote_id);
}

AdbDevice::AdbDevice(asio::io_context& io, CommandService& service,
                     AdbDeviceOptions options)
    : service_(service),
      options_(std::move(options)),
      banner_(adb::DeviceBanner(options_.identity, options_.features)),
      acceptor_(io),
      retry_timer_(io),
      service_enabled_(options_.service_enabled) {}

AdbDevice::~AdbDevice() { Stop(); }

bool AdbDevice::Start(asio::ip::tcp::endpoint* bound, std::string* error) {
  asio::error_code ec;
  const asio::ip::address address =
      asio::ip::make_address(options_.bind_address, ec);
  if (ec) {
    if (error) *error = "bad bind address " + options_.bind_address;
    return false;
  }
  const asio::ip::tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    asio::error_code ignored;
    acceptor_.close(ignored);
    if (error) {
      *error = "cannot listen for adb on " + options_.bind_address + ":" +
               std::to_string(options_.port) + ": " + ec.message();
    }
    return false;
  }
  if (bound) {
    *bound = acceptor_.local_endpoint(ec);
    if (ec) *bound = endpoint;
  }
  Accept();
  return true;
}

void AdbDevice::Accept() {
  acceptor_.async_accept([this](const asio::error_code& ec,
                                asio::ip::tcp::socket socket) {
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      std::cerr << "recorder-sim: adb accept: " << ec.message() << std::endl;
      retry_timer_.expires_after(std::chrono::milliseconds(100));
      retry_timer_.async_wait([this](const asio::error_code& wait_ec) {
        if (!wait_ec && !stopped_) Accept();
      });
      return;
    }
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    auto connection = std::make_shared<AdbConnection>(std::move(socket), *this);
    connections_.Add(connection);
    connection->Start();
    Accept();
  });
}

void AdbDevice::Stop() {
  if (stopped_) return;
  stopped_ = true;
  asio::error_code ignored;
  retry_timer_.cancel();
  acceptor_.close(ignored);
  connections_.CloseAll();
}

}  // namespace recsim
