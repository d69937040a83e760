// SPDX-License-Identifier: Apache-2.0
#include "adb_transport.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "adb_streams.h"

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

void AdbStream::Write(std::string bytes) {
  // An ended stream drops the bytes without touching connection_, which may be gone by then.
  if (!ended_) connection_.StreamWrite(*this, std::move(bytes));
}

void AdbStream::Close() {
  if (!ended_) connection_.StreamClose(*this);
}

void AdbConnection::Close() {
  if (closed_) return;
  // Set before the streams end, so that whatever they try to send while ending is dropped by Send.
  closed_ = true;
  EndStreams();
  write_queue_.clear();
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void AdbConnection::StreamWrite(AdbStream& stream, std::string bytes) {
  // Nothing may be queued behind a close, and an empty string would go out as a WRTE without
  // payload.
  if (stream.ended() || stream.closing || bytes.empty()) return;
  stream.outgoing.push_back(std::move(bytes));
  Pump(stream);
}

void AdbConnection::StreamClose(AdbStream& stream) {
  if (stream.ended() || stream.closing) return;
  // Only a mark: Pump sends the CLSE now if nothing is queued or unacknowledged, otherwise after a
  // later OKAY.
  stream.closing = true;
  Pump(stream);
}

void AdbConnection::Read() {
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
        // One read can bring several messages or a part of one, so the reader is drained until it
        // needs more. The next read starts after that, which keeps reads into buffer_ from
        // overlapping.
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

void AdbConnection::Handle(const Message& message) {
  // While this option is set no message gets further, so online_ stays false and no stream opens.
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
void AdbConnection::RefuseAuthorization(const Message& message) {
  constexpr std::uint32_t kAuthToken = 1;
  constexpr std::uint32_t kAuthSignature = 2;
  constexpr std::size_t kTokenSize = 20;
  const bool asks = message.command == adb::kCnxn ||
                    (message.command == adb::kAuth && message.arg0 == kAuthSignature);
  if (asks) Send({adb::kAuth, kAuthToken, 0, std::string(kTokenSize, '\x5a')});
}

void AdbConnection::HandleConnect(const Message& message) {
  // A second CNXN starts the transport over.
  EndStreams();
  // The lower version counts: a peer below kVersionSkipChecksum has its checksums checked, a newer
  // one does not.
  const std::uint32_t version =
      std::min(message.arg0, adb::kVersionSkipChecksum);
  reader_.set_check_checksums(version < adb::kVersionSkipChecksum);
  // A limit of 0 would make Pump send empty pieces without ever shortening the entry, so it is
  // replaced by the minimum.
  const std::uint32_t peer_max =
      message.arg1 == 0 ? adb::kMinMaxPayload : message.arg1;
  max_payload_ = std::min(peer_max, adb::kDeviceMaxPayload);
  // A repeated CNXN on the same socket is not counted as another connection.
  if (!online_) device_.service().CountAdb(AdbEvent::kConnection);
  online_ = true;
  Send({adb::kCnxn, adb::kVersionSkipChecksum, adb::kDeviceMaxPayload,
        device_.banner()});
}

void AdbConnection::HandleOpen(const Message& message) {
  const std::uint32_t remote_id = message.arg0;
  if (remote_id == 0) return;
  const std::string service = adb::ServiceName(message.payload);
  CommandService& commands = device_.service();

  if (service.rfind("tcp:", 0) == 0) {
    if (IsCommandServiceOpen(service) && device_.service_enabled()) {
      commands.CountAdb(AdbEvent::kTcpOpen);
      Accept(remote_id, MakeCommandStream(*this, NewLocalId(), remote_id));
    } else {
      // Like a recorder whose service was not prepared: nothing listens.
      commands.CountAdb(AdbEvent::kTcpRefused);
      Refuse(remote_id);
    }
    return;
  }
  if (service.rfind("shell:", 0) == 0) {
    // "shell:ls" passes "ls" on; a bare "shell:" passes an empty string.
    Accept(remote_id,
           MakeShellStream(*this, NewLocalId(), remote_id, service.substr(6)));
    return;
  }
  if (service == "sync:") {
    Accept(remote_id, MakeSyncStream(*this, NewLocalId(), remote_id));
    return;
  }
  Refuse(remote_id);
}

void AdbConnection::HandleWrite(const Message& message) {
  const auto it = streams_.find(message.arg1);
  // arg1 is our id and arg0 the host's. Both must match; otherwise the message is dropped without
  // an answer.
  if (it == streams_.end() || it->second->remote_id() != message.arg0) {
    return;
  }
  // This copy keeps the stream alive if OnData closes it and so takes it out of streams_.
  std::shared_ptr<AdbStream> stream = it->second;
  // Acknowledged first, so the OKAY precedes any reply or CLSE that OnData causes. A closing
  // stream still acknowledges but ignores the bytes.
  Send({adb::kOkay, stream->local_id(), stream->remote_id(), {}});
  if (!stream->closing) stream->OnData(message.payload);
}

void AdbConnection::HandleOkay(const Message& message) {
  const auto it = streams_.find(message.arg1);
  if (it == streams_.end() || it->second->remote_id() != message.arg0) {
    return;
  }
  std::shared_ptr<AdbStream> stream = it->second;
  stream->awaiting_ack = false;
  Pump(*stream);
}

void AdbConnection::HandleClose(const Message& message) {
  // The host also answers our own CLSE with one; that stream is gone.
  const auto it = streams_.find(message.arg1);
  // A CLSE may carry 0 as the sender's id; then our id alone picks the stream.
  if (it == streams_.end() ||
      (message.arg0 != 0 && it->second->remote_id() != message.arg0)) {
    return;
  }
  std::shared_ptr<AdbStream> stream = it->second;
  // Output still queued is dropped with the stream, and no CLSE is sent back.
  streams_.erase(it);
  stream->End();
}

void AdbConnection::Pump(AdbStream& stream) {
  // Each call sends at most one message. With max_payload_ at 4096, an entry of 10000 bytes goes
  // out as 4096, 4096 and 1808, each piece waiting for the OKAY to the one before.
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
    // The map may hold the last reference, so without this one the erase could destroy the stream
    // before End runs.
    auto keep = stream.shared_from_this();
    streams_.erase(stream.local_id());
    keep->End();
  }
}

void AdbConnection::Accept(std::uint32_t remote_id, std::shared_ptr<AdbStream> stream) {
  // The stream is registered and the OKAY queued before Begin, so anything Begin writes follows
  // the message that tells the host our id.
  streams_[stream->local_id()] = stream;
  Send({adb::kOkay, stream->local_id(), remote_id, {}});
  stream->Begin();
}

void AdbConnection::Refuse(std::uint32_t remote_id) {
  // A CLSE with local id 0 tells the host that its OPEN failed.
  Send({adb::kClse, 0, remote_id, {}});
}

std::uint32_t AdbConnection::NewLocalId() {
  // 0 is kept for refusals. It comes up when the counter wraps, and after that an id may still
  // belong to a long-lived stream.
  do {
    ++next_id_;
  } while (next_id_ == 0 || streams_.count(next_id_) > 0);
  return next_id_;
}

void AdbConnection::EndStreams() {
  // Moved out first, so an OnEnd that reaches back into the connection cannot disturb the loop.
  auto streams = std::move(streams_);
  streams_.clear();
  for (auto& [id, stream] : streams) stream->End();
}

void AdbConnection::Send(const Message& message) {
  if (closed_) return;
  write_queue_.push_back(adb::Encode(message));
  // Two writes at once could interleave their bytes on the socket. While one is pending the
  // message just waits, and the completion handler takes the next.
  if (!writing_) WriteNext();
}

void AdbConnection::WriteNext() {
  if (closed_ || write_queue_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  // The write reads straight from the front entry, which the handler pops afterwards; appending to
  // a deque leaves that entry in place.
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

}  // namespace recsim
