// SPDX-License-Identifier: Apache-2.0
// The recorder's wire format, as pure functions: splitting the incoming byte
// stream into messages, reading a request envelope, and writing replies.
//
// Incoming: each message is one JSON object text ending with LF; a CR before
// the LF is part of the line end. An object that is complete when another
// object begins is a message of its own, line end or not: a client that sends
// a request without line end (the tool's raw console) and then its CR LF
// heartbeat must get the request answered, not both taken as one bad line.
// Outgoing: each reply is two prefix bytes (the length of the JSON text,
// 16-bit big-endian, modulo 65536) followed by the compact UTF-8 JSON text,
// with no line end.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recsim {

// errCode values of the replies.
constexpr int kOk = 200;
constexpr int kBadRequest = 400;      // not JSON, not an object, bad members
constexpr int kWrongPassword = 401;   // password / IDCode / oldpwd mismatch
constexpr int kUnknownMethod = 404;
constexpr int kLineTooLong = 413;     // a line over the input limit, dropped
constexpr int kInternalError = 500;   // e.g. the state file cannot be written

constexpr std::size_t kMaxLineBytes = 64 * 1024;

// The keep-alive message, without its CR LF.
constexpr std::string_view kHeartbeatText = "{\"method\":\"heartbeat\"}";

struct Frame {
  enum class Kind {
    kLine,          // ended by LF (crlf tells whether a CR stood before it)
    kUnterminated,  // a complete JSON object that arrived with no line end
    kTooLong,       // a line over the limit; its bytes were dropped
  };
  Kind kind = Kind::kLine;
  std::string text;  // the message without its line end
  bool crlf = false;
};

// What a text forms so far, byte by byte: the structure of one JSON object
// (braces, brackets, strings), not the validity of its values.
class JsonObjectShape {
 public:
  void Follow(char c);
  // One closed object, only white space after it.
  bool Complete() const { return state_ == State::kComplete; }
  // With Complete(): the count of bytes followed up to the closing brace.
  std::size_t ObjectEnd() const { return object_end_; }
  // True when c, coming after a complete object, begins the next one.
  bool NextObjectBegins(char c) const { return Complete() && c == '{'; }

 private:
  enum class State {
    kBlank,     // white space only
    kObject,    // inside an object that has not closed yet
    kComplete,  // one closed object, white space after it
    kOther,     // anything else
  };
  State state_ = State::kBlank;
  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  std::size_t followed_ = 0;
  std::size_t object_end_ = 0;
};

// Splits a byte stream into messages. Keeps at most `max_line` bytes of an
// unfinished line: a longer line is reported once as kTooLong and the rest of
// it, up to its LF, is skipped. The waiting bytes are followed as JSON
// structure as they come, so telling where an object ends costs nothing
// more per byte however the line is split into reads.
class LineFramer {
 public:
  explicit LineFramer(std::size_t max_line = kMaxLineBytes)
      : max_line_(max_line) {}

  std::vector<Frame> Feed(std::string_view bytes);

  // True when the bytes waiting for a line end already form one complete JSON
  // object (only white space after it).
  bool PendingIsCompleteObject() const;

  // Hands out the waiting bytes as a kUnterminated frame when they form a
  // complete object; otherwise leaves them alone and returns nothing.
  std::optional<Frame> TakeUnterminated();

  std::size_t pending_size() const { return pending_.size(); }

 private:
  // Adds one byte (never LF) to the waiting line; an object that it shows to
  // be finished goes to `frames` first.
  void Append(char c, std::vector<Frame>& frames);
  void ClearPending();

  std::string pending_;
  bool discarding_ = false;
  std::size_t max_line_;
  JsonObjectShape shape_;  // of pending_
};

// True when `text` (after optional white space) is one JSON object whose
// braces and brackets are balanced, followed only by white space. Looks at
// structure only, not at the validity of the values.
bool IsCompleteJsonObject(std::string_view text);

// The exact keep-alive message: {"method":"heartbeat"} followed by CR LF.
bool IsExactHeartbeat(const Frame& frame);

struct Request {
  int error = 0;          // 0: usable; otherwise the errCode to answer with
  std::string error_msg;
  std::string method;     // empty when missing or not a string
  Json::Value seq;        // echoed in the reply when it is an integer
  Json::Value data;       // null when absent
  bool has_data = false;
};

// Parses one message text (strict JSON: no comments, nothing after the
// object). Never throws.
Request ParseRequest(std::string_view text);

// The reply object: errCode, method (when known), seq (when the request had an
// integer one), data (when not null), msg (when not empty).
Json::Value MakeReply(int err_code, const std::string& method,
                      const Json::Value& seq, const Json::Value& data,
                      const std::string& msg);

// Compact JSON text, non-ASCII written as UTF-8 bytes (strings are copied as
// they were received).
std::string WriteJson(const Json::Value& value);

// The reply text padded with a member "pad" of 'x' characters so that the JSON
// text is exactly `json_size` bytes. When it cannot be made that small, the
// reply is written without padding.
std::string WritePaddedJson(Json::Value reply, std::size_t json_size);

// The two prefix bytes for a text of `size` bytes: big-endian, modulo 65536.
std::string LengthPrefix(std::size_t size);

// What goes on the wire for one reply text.
std::string FrameReply(std::string_view text, bool with_prefix);

}  // namespace recsim
