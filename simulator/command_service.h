// SPDX-License-Identifier: Apache-2.0
// The recorder's command service without any transport: bytes received on a
// connection go in, and what to send back comes out as reply plans. The TCP
// server uses it; any other endpoint that carries the same byte stream (for
// example one behind a debug bridge) can use it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_util.h"
#include "methods.h"
#include "protocol.h"
#include "recorder_state.h"

namespace recsim {

// Ways to misbehave, for testing clients. They apply to the replies of every
// message, or only to those whose method is in `only_methods` when it is not
// empty (then a message without a readable method is answered normally).
struct Misbehaviour {
  int reply_delay_ms = 0;
  int reply_pieces = 1;
  int piece_gap_ms = 50;
  std::optional<std::string> reply_raw;  // sent instead of the JSON reply
  bool no_prefix = false;
  std::size_t pad_to = 0;                // whole reply size; 0: no padding
  bool close_instead = false;
  bool silent = false;
  std::set<std::string> only_methods;

  bool AppliesTo(const std::string& method) const;
};

struct ServiceOptions {
  // For FaceInfo; absolute. Empty: a temporary directory, made when first
  // needed and removed with the service.
  std::string storage_dir;
  std::string log_path;     // every received byte is appended here
  std::string stats_path;   // counters, rewritten after each message
  Misbehaviour misbehaviour;
};

// What to do for one message.
struct ReplyPlan {
  enum class Action { kSend, kClose, kNothing };
  Action action = Action::kSend;
  std::string bytes;   // prefix and text, for kSend
  int delay_ms = 0;    // wait before acting
  int pieces = 1;      // send the bytes in this many pieces...
  int gap_ms = 0;      // ...with this pause between them
  std::string method;  // of the request, for logging
  int err_code = 0;    // of the real reply
};

struct Counters {
  std::uint64_t connections = 0;
  std::uint64_t requests = 0;              // messages other than heartbeats
  std::uint64_t heartbeats = 0;            // exact keep-alive messages
  std::uint64_t malformed_heartbeats = 0;  // method "heartbeat" in any other form
  std::uint64_t unterminated = 0;          // requests taken without a line end
  std::map<std::string, std::uint64_t> methods;  // requests per known method

  // The debug bridge endpoint.
  std::uint64_t adb_connections = 0;     // transports that sent CNXN
  std::uint64_t adb_tcp_opens = 0;       // "tcp:9000" streams accepted
  std::uint64_t adb_tcp_refused = 0;     // "tcp:..." streams refused
  std::uint64_t adb_shell_commands = 0;  // shell commands run (also interactive lines)
  std::uint64_t adb_pushes = 0;          // files stored through "sync:"
  std::uint64_t adb_push_failures = 0;   // transfers answered with FAIL
};

enum class AdbEvent {
  kConnection,
  kTcpOpen,
  kTcpRefused,
  kShellCommand,
  kPush,
  kPushFailure,
};

class CommandService {
 public:
  class Session;

  CommandService(StateStore& store, ServiceOptions options);
  ~CommandService();

  // Opens the log and writes the first statistics. False when the log file
  // cannot be opened.
  bool Start(std::string* error);

  // One per connection; counts a connection.
  std::unique_ptr<Session> OpenSession();

  Counters counters() const;

  // Counts what happened on the debug bridge endpoint and rewrites the
  // statistics.
  void CountAdb(AdbEvent event);

  // The storage directory (made first when it is a temporary one); "" when
  // it cannot be made.
  std::string StorageDir();

  const ServiceOptions& options() const { return options_; }

 private:
  friend class Session;

  // Handles one framed message; nothing for heartbeats and blank lines.
  std::optional<ReplyPlan> HandleFrame(const Frame& frame);
  ReplyPlan PlanReply(const std::string& method, const Json::Value& reply);
  void LogReceived(std::string_view bytes);
  void WriteStatsLocked();
  std::string StorageDirLocked();

  StateStore& store_;
  const ServiceOptions options_;
  AppendFile log_;
  mutable std::mutex mutex_;  // counters, statistics file, state changes
  Counters counters_;
  std::string temporary_storage_;
};

// The service as seen by one connection: keeps that connection's unfinished
// line.
class CommandService::Session {
 public:
  explicit Session(CommandService& service) : service_(service) {}

  // Takes bytes as received and returns the plans for the messages they
  // complete, in order.
  std::vector<ReplyPlan> Feed(std::string_view bytes);

  // True when a complete JSON object waits without a line end. A transport
  // that sees no more bytes for a while calls TakeUnterminated to answer it.
  bool WaitingUnterminated() const { return framer_.PendingIsCompleteObject(); }
  std::vector<ReplyPlan> TakeUnterminated();

 private:
  CommandService& service_;
  LineFramer framer_;
};

// Text of the statistics file for `counters`.
std::string StatsJson(const Counters& counters);

}  // namespace recsim
