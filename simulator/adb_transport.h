// SPDX-License-Identifier: Apache-2.0
// One TCP connection from an adb server, as a device sees it: the transport
// (the CNXN handshake, the messages, flow control) and the streams the host
// opens on it. What each stream does lives in adb_streams.h.
#ifndef RECORDER_SIM_ADB_TRANSPORT_H_
#define RECORDER_SIM_ADB_TRANSPORT_H_

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "adb_device.h"
#include "adb_message.h"

namespace recsim {

class AdbConnection;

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

class AdbConnection : public std::enable_shared_from_this<AdbConnection> {
 public:
  AdbConnection(asio::ip::tcp::socket socket, AdbDevice& device)
      : socket_(std::move(socket)), device_(device) {}
  ~AdbConnection() { EndStreams(); }

  void Start() { Read(); }
  void Close();

  AdbDevice& device() { return device_; }
  asio::any_io_executor executor() { return socket_.get_executor(); }

  void StreamWrite(AdbStream& stream, std::string bytes);
  void StreamClose(AdbStream& stream);

 private:
  void Read();
  void Handle(const adb::Message& message);
  void RefuseAuthorization(const adb::Message& message);
  void HandleConnect(const adb::Message& message);
  void HandleOpen(const adb::Message& message);
  void HandleWrite(const adb::Message& message);
  void HandleOkay(const adb::Message& message);
  void HandleClose(const adb::Message& message);
  void Pump(AdbStream& stream);
  void Accept(std::uint32_t remote_id, std::shared_ptr<AdbStream> stream);
  void Refuse(std::uint32_t remote_id);
  std::uint32_t NewLocalId();
  void EndStreams();
  void Send(const adb::Message& message);
  void WriteNext();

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

}  // namespace recsim

#endif  // RECORDER_SIM_ADB_TRANSPORT_H_
