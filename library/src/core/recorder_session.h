// SPDX-License-Identifier: Apache-2.0
// One recorder's session, for a front end that works on many recorders at
// once: the recorder's serial, a stream to the recorder's port 9000 through
// the adb server's own socket (or, while no server listens, a local port of
// its own that adb forwards there), its connection and reply reading, and the
// library's operations on the same request building and reply rule as the
// C interface. Not exported. The C interface's one instance is a session
// too, on the fixed port 8888, connected by the link's own sequence.
#ifndef VELKOR_CORE_RECORDER_SESSION_H_
#define VELKOR_CORE_RECORDER_SESSION_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/adb_place.h"
#include "base/record_fields.h"
#include "base/status.h"
#include "core/device_link.h"
#include "core/variant.h"

namespace velkor {

// Told of each forward a session makes and removes, so that a front end cut
// short by a signal can remove the forwards still held, including one that
// adb is making at that moment. Called from the session's thread.
class ForwardWatcher {
 public:
  virtual ~ForwardWatcher() = default;
  // Before "forward tcp:0" runs. false refuses it: the run is ending.
  virtual bool WillForward(const std::string& serial) = 0;
  // After it ran: the port adb chose, or nullopt when it made none.
  virtual void Forwarded(const std::string& serial, std::optional<std::uint16_t> port) = 0;
  // After "forward --remove" of that port ran.
  virtual void Removed(std::uint16_t port) = 0;
};

// One recorder as a front end that works on many at once drives it: the
// operations of a session, apart from how it reaches the recorder, so that
// the fleet's logic runs the same against RecorderSession and a test's fake.
// Every call blocks for at most the reply wait of one exchange (or adb's
// bounds while opening).
class Recorder {
 public:
  virtual ~Recorder() = default;

  // adb's serial of the recorder.
  virtual const std::string& serial() const = 0;
  // Prepares the recorder, forwards a local port of its own to it and
  // connects.
  virtual Status Open() = 0;
  // Logs in; later operations carry this password. A refusal is
  // kWrongPassword.
  virtual Status Login(const std::string& password) = 0;
  virtual Result<std::string> IdCode() = 0;
  virtual Result<Record> ReadRecord() = 0;
  // A text longer than its field holds is refused (kInvalidArgument) and
  // nothing is sent.
  virtual Status WriteRecord(const Record& record) = 0;
  // Sets the recorder's clock from the computer's: the clock text it was
  // given, in China Standard Time (UTC+8) as the recorder keeps it.
  virtual Result<std::string> SyncClock() = 0;
  virtual Status SwitchToUdisk() = 0;
  // Width and height.
  virtual Result<std::pair<int, int>> ReadResolution() = 0;
  virtual Result<int> ReadBattery() = 0;
  // Sends the bytes as they are and returns one reply, without its prefix.
  virtual Result<std::string> Exchange(const std::string& message) = 0;
  // Disconnects and removes exactly this recorder's forward. Safe to call
  // again.
  virtual void Close() = 0;
};

class RecorderSession final : public Recorder {
 public:
  // Nothing runs until Open(). features give the code-page rule of the
  // record's names and whether the clock carries the time zone; a session
  // has no keep-alive thread.
  // env must outlive the session. Every run of the tool is awaited for at
  // most kBridgeWait, with its standard output captured.
  RecorderSession(platform::Env& env, AdbPlace tool, std::string serial, const VariantFeatures& features);
  ~RecorderSession() override;  // Close()
  RecorderSession(const RecorderSession&) = delete;
  RecorderSession& operator=(const RecorderSession&) = delete;

  // Through the server: "host:transport:SERIAL" and "tcp:9000" on one
  // connection, which then is the stream; when the recorder refuses the
  // service (not enabled since it started), "shell adbenable" and the
  // stream once more. Without a server: "-s SERIAL forward tcp:0 tcp:9000"
  // (whose output is the local port), then the connect to that port. Each
  // adb step is repeated while adb fails for at most kDeviceReadyWait (a
  // recorder adb has only just found is offline for a moment).
  Status Open() override;
  // A refusal is kWrongPassword, with the recorder's errCode. When adb
  // closes the forward's connection because the recorder's service is not
  // enabled, "-s SERIAL shell adbenable" (again while adb fails, as above),
  // a new connect and the login once more.
  Status Login(const std::string& password) override;
  Result<std::string> IdCode() override;
  Result<Record> ReadRecord() override;
  // A text longer than its field holds is refused (kInvalidArgument) and
  // nothing is sent.
  Status WriteRecord(const Record& record) override;
  Result<std::string> SyncClock() override;
  Status SwitchToUdisk() override;
  Result<std::pair<int, int>> ReadResolution() override;
  Result<int> ReadBattery() override;
  // Sends the bytes as they are and returns one reply, without its prefix.
  Result<std::string> Exchange(const std::string& message) override;
  // Closes the connection and removes exactly this session's forward, if
  // it made one ("-s SERIAL forward --remove tcp:PORT"). Safe to call
  // again.
  void Close() override;

  // Reaches the recorder through the adb server on this port: a stream on
  // the server's socket, no forward, no adb process (one costs about 30 ms
  // of a core); while no server listens there, the session forwards with
  // the program instead, which starts one. Set before Open().
  void UseAdbServer(std::uint16_t port) { server_ = port; }

  // watcher (nullptr: none) must outlive the session; set before Open().
  void SetForwardWatcher(ForwardWatcher* watcher) { watcher_ = watcher; }

  const std::string& serial() const override { return serial_; }
  DeviceLink& link() { return link_; }
  // The forwarded local port; nullopt while there is none (a stream
  // through the server has none).
  std::optional<std::uint16_t> port() const { return port_; }

 private:
  enum class Step { kEnable, kForward, kRemove };
  // One adb step, through the server or the program: the port or what the
  // shell printed.
  Result<std::string> RunStep(Step step);
  Result<std::string> RunStepUntilReady(Step step);
  Result<std::unique_ptr<platform::Socket>> OpenStream();
  // The stream, adopted by the link.
  Status OpenStreamUntilReady();
  Status OpenForward();
  // To the forwarded port, or a stream when there is none.
  Status Connect();
  Status EnableServiceAndReconnect();

  platform::Env& env_;
  AdbPlace tool_;
  std::string serial_;
  VariantFeatures features_;
  DeviceLink link_;
  std::optional<std::uint16_t> port_;
  std::string password_;
  bool enabled_ = false;  // "shell adbenable" ran since Open()
  ForwardWatcher* watcher_ = nullptr;
  std::optional<std::uint16_t> server_;
};

// The features of a fleet session: the standard build's requests, no
// keep-alive thread, and names in UTF-8 as the recorder holds them (a
// roster is UTF-8, so nothing goes through the ANSI code page).
VariantFeatures FleetFeatures();

}  // namespace velkor

#endif  // VELKOR_CORE_RECORDER_SESSION_H_
