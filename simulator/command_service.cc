// SPDX-License-Identifier: Apache-2.0
#include "command_service.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace recsim {
namespace {

// Turns received command text into reply plans and keeps the counters. A Session passes bytes
// through its framer and each frame to HandleFrame, which drops blank lines and heartbeats, runs
// the others against the stored state, commits a changed state and lets PlanReply apply the
// configured misbehaviour. Sessions and adb streams share one service: mutex_ guards the counters,
// the temporary directory and the whole read-change-commit of the state. Methods ending in Locked
// expect it to be held.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r';
  });
}

// A parsed message whose method is "heartbeat" but which is not the exact
// keep-alive text. It is not answered either.
bool IsHeartbeatMethod(const Request& request) {
  return request.method == "heartbeat";
}

}  // namespace

bool Misbehaviour::AppliesTo(const std::string& method) const {
  // An empty set means every method. A message that was too long has the method name "", so a set
  // of real names leaves its reply alone.
  return only_methods.empty() || only_methods.count(method) > 0;
}

CommandService::CommandService(StateStore& store, ServiceOptions options)
    : store_(store), options_(std::move(options)) {}

CommandService::~CommandService() {
  // Only a directory made by StorageDirLocked is removed; a configured storage_dir stays.
  if (!temporary_storage_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary_storage_, ignored);
  }
}

std::string CommandService::StorageDirLocked() {
  if (!options_.storage_dir.empty()) return options_.storage_dir;
  if (temporary_storage_.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "recorder-sim-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself. On failure temporary_storage_ stays empty,
    // so the next call tries again.
    if (!::mkdtemp(pattern.data())) return std::string();
    // Resolves links and dots, since MapDevicePath needs a root without "." and "..".
    temporary_storage_ = std::filesystem::canonical(pattern, ec).string();
    if (ec) temporary_storage_ = pattern;
  }
  return temporary_storage_;
}

bool CommandService::Start(std::string* error) {
  if (!options_.log_path.empty() && !log_.Open(options_.log_path, error)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Puts a stats file in place before the first connection.
  WriteStatsLocked();
  return true;
}

std::unique_ptr<CommandService::Session> CommandService::OpenSession() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counters_.connections;
    WriteStatsLocked();
  }
  return std::make_unique<Session>(*this);
}

Counters CommandService::counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

void CommandService::CountAdb(AdbEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (event) {
    case AdbEvent::kConnection: ++counters_.adb_connections; break;
    case AdbEvent::kTcpOpen: ++counters_.adb_tcp_opens; break;
    case AdbEvent::kTcpRefused: ++counters_.adb_tcp_refused; break;
    case AdbEvent::kShellCommand: ++counters_.adb_shell_commands; break;
    case AdbEvent::kPush: ++counters_.adb_pushes; break;
    case AdbEvent::kPushFailure: ++counters_.adb_push_failures; break;
  }
  WriteStatsLocked();
}

std::string CommandService::StorageDir() {
  std::lock_guard<std::mutex> lock(mutex_);
  return StorageDirLocked();
}

void CommandService::LogReceived(std::string_view bytes) {
  log_.Append(bytes);
}

void CommandService::WriteStatsLocked() {
  if (options_.stats_path.empty()) return;
  std::string error;
  if (!WriteFileAtomically(options_.stats_path, StatsJson(counters_), false,
                           &error)) {
    // A failed write is only reported; commands are still answered.
    std::cerr << "recorder-sim: " << error << std::endl;
  }
}

std::optional<ReplyPlan> CommandService::HandleFrame(const Frame& frame) {
  // An empty line is blank too. Blank text of another frame kind is not skipped here.
  if (frame.kind == Frame::Kind::kLine && IsBlank(frame.text)) {
    return std::nullopt;
  }
  // Held to the end, so that two sessions cannot both start from the same state and lose one of
  // the changes.
  std::lock_guard<std::mutex> lock(mutex_);

  if (IsExactHeartbeat(frame)) {
    ++counters_.heartbeats;
    WriteStatsLocked();
    return std::nullopt;
  }

  Json::Value reply;
  std::string method;
  if (frame.kind == Frame::Kind::kTooLong) {
    reply = MakeReply(kLineTooLong, "", Json::Value(), Json::Value(),
                      "message longer than " + std::to_string(kMaxLineBytes) +
                          " bytes, dropped");
  } else {
    const Request request = ParseRequest(frame.text);
    if (request.error == 0 && IsHeartbeatMethod(request)) {
      ++counters_.malformed_heartbeats;
      WriteStatsLocked();
      return std::nullopt;
    }
    method = request.method;
    if (request.error != 0) {
      reply = MakeReply(request.error, method, request.seq, Json::Value(),
                        request.error_msg);
    } else {
      const RecorderState state = store_.Get();
      MethodContext context;
      // Called with mutex_ already held, so it has to be the Locked form; StorageDir would lock
      // the same mutex again and hang.
      context.make_storage_dir = [this] { return StorageDirLocked(); };
      MethodResult result =
          HandleMethod(request.method, request.data, state, context);
      if (result.err_code == kOk && result.new_state) {
        std::string error;
        // Saved before the reply is built, so success is reported only for a stored state. On
        // failure the whole result is replaced, and the method's data is not sent along with the
        // error.
        if (!store_.Commit(*result.new_state, &error)) {
          result = MethodResult();
          result.err_code = kInternalError;
          result.msg = "cannot save state: " + error;
        }
      }
      reply = MakeReply(result.err_code, method, request.seq, result.data,
                        result.msg);
      // Made-up names cannot grow the map. A known method counts even when it failed.
      if (IsKnownMethod(method)) ++counters_.methods[method];
    }
  }
  // Also reached by overlong and unparsable messages, so this can exceed the sum over the methods;
  // heartbeats have returned before.
  ++counters_.requests;
  if (frame.kind == Frame::Kind::kUnterminated) ++counters_.unterminated;
  WriteStatsLocked();
  return PlanReply(method, reply);
}

ReplyPlan CommandService::PlanReply(const std::string& method,
                                    const Json::Value& reply) {
  const Misbehaviour& mis = options_.misbehaviour;
  const bool applies = mis.AppliesTo(method);
  const bool with_prefix = !(applies && mis.no_prefix);

  ReplyPlan plan;
  plan.method = method;
  // Taken from the real reply, even when the client is sent something else or nothing.
  plan.err_code = reply["errCode"].asInt();
  if (!applies) {
    plan.bytes = FrameReply(WriteJson(reply), true);
    return plan;
  }
  plan.delay_ms = mis.reply_delay_ms;
  // The first match wins: silence, then closing, then the raw text, then padding. The delay is set
  // before them and is part of each of these plans.
  if (mis.silent) {
    plan.action = ReplyPlan::Action::kNothing;
    return plan;
  }
  if (mis.close_instead) {
    plan.action = ReplyPlan::Action::kClose;
    return plan;
  }
  std::string text;
  if (mis.reply_raw) {
    text = *mis.reply_raw;
  } else if (mis.pad_to > 0) {
    // pad_to includes the prefix: 100 pads the JSON to 98 bytes, or to 100 without a prefix. A
    // pad_to of 2 or less with a prefix leaves no room, and the reply goes unpadded.
    const std::size_t prefix = with_prefix ? 2 : 0;
    text = mis.pad_to > prefix ? WritePaddedJson(reply, mis.pad_to - prefix)
                               : WriteJson(reply);
  } else {
    text = WriteJson(reply);
  }
  plan.bytes = FrameReply(text, with_prefix);
  // A count of 0 or less still sends the reply, in one piece.
  plan.pieces = std::max(1, mis.reply_pieces);
  plan.gap_ms = mis.piece_gap_ms;
  return plan;
}

std::vector<ReplyPlan> CommandService::Session::Feed(std::string_view bytes) {
  // Logged before framing, so the log also has heartbeats and blank lines.
  service_.LogReceived(bytes);
  std::vector<ReplyPlan> plans;
  for (const Frame& frame : framer_.Feed(bytes)) {
    // Plans keep the order of the frames, but unanswered frames leave no entry.
    if (auto plan = service_.HandleFrame(frame)) {
      plans.push_back(std::move(*plan));
    }
  }
  return plans;
}

std::vector<ReplyPlan> CommandService::Session::TakeUnterminated() {
  std::vector<ReplyPlan> plans;
  if (auto frame = framer_.TakeUnterminated()) {
    if (auto plan = service_.HandleFrame(*frame)) {
      plans.push_back(std::move(*plan));
    }
  }
  return plans;
}

std::string StatsJson(const Counters& c) {
  Json::Value json(Json::objectValue);
  json["heartbeats"] = Json::UInt64(c.heartbeats);
  json["requests"] = Json::UInt64(c.requests);
  json["connections"] = Json::UInt64(c.connections);
  json["malformed_heartbeats"] = Json::UInt64(c.malformed_heartbeats);
  json["unterminated"] = Json::UInt64(c.unterminated);
  json["adb_connections"] = Json::UInt64(c.adb_connections);
  json["adb_tcp_opens"] = Json::UInt64(c.adb_tcp_opens);
  json["adb_tcp_refused"] = Json::UInt64(c.adb_tcp_refused);
  json["adb_shell_commands"] = Json::UInt64(c.adb_shell_commands);
  json["adb_pushes"] = Json::UInt64(c.adb_pushes);
  json["adb_push_failures"] = Json::UInt64(c.adb_push_failures);
  Json::Value& methods = json["methods"];
  // Set explicitly, so that without any counts it prints as an empty object and not as null.
  methods = Json::Value(Json::objectValue);
  for (const auto& [name, count] : c.methods) {
    methods[name] = Json::UInt64(count);
  }
  return WriteJson(json) + "\n";
}

}  // namespace recsim
