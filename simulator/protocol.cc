// SPDX-License-Identifier: Apache-2.0
#include "protocol.h"

#include <exception>
#include <memory>

namespace recsim {
namespace {

// Turns received bytes into message frames, parses a frame's text into a request, and builds and
// frames replies. LineFramer keeps an unfinished line across calls and passes each byte it stores
// to a JsonObjectShape, which tells it where an object ends. Clearing the waiting text also resets
// the shape, because the shape's counts index into that text. Parsing and writing keep no state
// between calls.
bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Bytes after the last LF stay in pending_ for the next call. Feeding {"a":1}{"b":2} CR LF gives
// two frames: the first unterminated, cut when the next { arrives, the second a line with crlf
// set.
std::vector<Frame> LineFramer::Feed(std::string_view bytes) {
  std::vector<Frame> frames;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view chunk =
        lf == std::string_view::npos ? bytes : bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);

    // Append can set discarding_ midway; the rest of the chunk is then skipped.
    for (std::size_t i = 0; i < chunk.size() && !discarding_; ++i) {
      Append(chunk[i], frames);
    }
    if (lf == std::string_view::npos) continue;
    if (discarding_) {  // the too-long line was reported when it grew over
      discarding_ = false;
      continue;
    }
    Frame frame;
    frame.crlf = !pending_.empty() && pending_.back() == '\r';
    if (frame.crlf) pending_.pop_back();
    frame.text = std::move(pending_);
    ClearPending();
    frames.push_back(std::move(frame));
  }
  return frames;
}

void LineFramer::Append(char c, std::vector<Frame>& frames) {
  // Checked before c is stored, as c belongs to the next message. For a space, {} and two more
  // spaces the object ends at 3, so only the leading space stays in the text.
  if (shape_.NextObjectBegins(c)) {
    // Another message begins: the object before it is whole already. The
    // white space between the two belongs to neither.
    Frame frame;
    frame.kind = Frame::Kind::kUnterminated;
    frame.text = pending_.substr(0, shape_.ObjectEnd());
    ClearPending();
    frames.push_back(std::move(frame));
  }
  pending_.push_back(c);
  shape_.Follow(c);

  // A CR at the very end may still be the start of CR LF, so it does not
  // count towards the line's length.
  std::size_t content = pending_.size();
  // With a limit of 4, abcd and a CR still fit; one more byte other than LF puts the line over.
  if (pending_.back() == '\r') --content;
  if (content > max_line_) {
    Frame frame;
    frame.kind = Frame::Kind::kTooLong;
    frames.push_back(std::move(frame));
    ClearPending();
    pending_.shrink_to_fit();
    discarding_ = true;
  }
}

void JsonObjectShape::Follow(char c) {
  ++followed_;
  switch (state_) {
    case State::kBlank:
      if (c == '{') {
        state_ = State::kObject;
        depth_ = 1;
      } else if (!IsJsonSpace(c)) {
        state_ = State::kOther;
      }
      return;
    case State::kObject:
      if (in_string_) {
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          // In the string "\\" the first backslash sets escaped_ and the second clears it, so the
          // quote after them closes the string.
          escaped_ = true;
        } else if (c == '"') {
          in_string_ = false;
        }
      } else if (c == '"') {
        in_string_ = true;
      } else if (c == '{' || c == '[') {
        ++depth_;
      } else if ((c == '}' || c == ']') && --depth_ == 0) {
        // Both bracket kinds share one depth count, and only a } as the last closer completes the
        // object: {] ends as kOther.
        state_ = c == '}' ? State::kComplete : State::kOther;
        object_end_ = followed_;
      }
      return;
    case State::kComplete:
      // A second { lands here too, so {}{} is not one complete object; LineFramer splits before it
      // follows that byte.
      if (!IsJsonSpace(c)) state_ = State::kOther;
      return;
    case State::kOther:
      return;
  }
}

void LineFramer::ClearPending() {
  pending_.clear();
  shape_ = JsonObjectShape();
}

bool LineFramer::PendingIsCompleteObject() const {
  return !discarding_ && shape_.Complete();
}

// White space after the object stays in the text. A line end that comes later forms an empty line
// frame of its own.
std::optional<Frame> LineFramer::TakeUnterminated() {
  if (!PendingIsCompleteObject()) return std::nullopt;
  Frame frame;
  frame.kind = Frame::Kind::kUnterminated;
  frame.text = std::move(pending_);
  ClearPending();
  return frame;
}

bool IsCompleteJsonObject(std::string_view text) {
  JsonObjectShape shape;
  for (const char c : text) shape.Follow(c);
  return shape.Complete();
}

bool IsExactHeartbeat(const Frame& frame) {
  return frame.kind == Frame::Kind::kLine && frame.crlf &&
         frame.text == kHeartbeatText;
}

Request ParseRequest(std::string_view text) {
  Request request;
  Json::Value root;
  std::string errors;
  bool parsed = false;
  try {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    parsed = reader->parse(text.data(), text.data() + text.size(), &root,
                           &errors);
  } catch (const std::exception& e) {  // e.g. nesting deeper than its limit
    parsed = false;
    errors = e.what();
  }
  if (!parsed) {
    request.error = kBadRequest;
    request.error_msg = "message is not valid JSON";
    return request;
  }
  if (!root.isObject()) {
    request.error = kBadRequest;
    request.error_msg = "message is not a JSON object";
    return request;
  }

  const Json::Value& seq = root["seq"];
  // Stored before the method check so that a refusal can still carry seq. isIntegral goes by
  // value, so 2.0 passes too.
  if (seq.isIntegral()) request.seq = seq;

  const Json::Value& method = root["method"];
  if (!method.isString()) {
    request.error = kBadRequest;
    request.error_msg = method.isNull() ? "member \"method\" is missing"
                                        : "member \"method\" is not a string";
    return request;
  }
  request.method = method.asString();

  if (root.isMember("data")) {
    request.has_data = true;
    request.data = root["data"];
    if (!request.data.isObject()) {
      request.error = kBadRequest;
      request.error_msg = "member \"data\" is not an object";
    }
  }
  return request;
}

Json::Value MakeReply(int err_code, const std::string& method,
                      const Json::Value& seq, const Json::Value& data,
                      const std::string& msg) {
  Json::Value reply(Json::objectValue);
  reply["errCode"] = err_code;
  if (!method.empty()) reply["method"] = method;
  if (seq.isIntegral()) reply["seq"] = seq;
  if (!data.isNull()) reply["data"] = data;
  if (!msg.empty()) reply["msg"] = msg;
  return reply;
}

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Measures the text with an empty pad, then fills the difference; x needs no escape, so each adds
// one byte. {"errCode":200} grows to 24 bytes with the empty pad, so a json_size of 30 gets six x.
std::string WritePaddedJson(Json::Value reply, std::size_t json_size) {
  if (!reply.isObject()) return WriteJson(reply);
  reply["pad"] = "";
  const std::string shortest = WriteJson(reply);
  if (shortest.size() > json_size) {
    reply.removeMember("pad");
    return WriteJson(reply);
  }
  reply["pad"] = std::string(json_size - shortest.size(), 'x');
  return WriteJson(reply);
}

// For 70000 the low 16 bits are 4464, hex 1170, giving the bytes hex 11 and 70.
std::string LengthPrefix(std::size_t size) {
  const auto length = static_cast<std::uint16_t>(size & 0xFFFFu);
  std::string prefix(2, '\0');
  prefix[0] = static_cast<char>(length >> 8);
  prefix[1] = static_cast<char>(length & 0xFFu);
  return prefix;
}

std::string FrameReply(std::string_view text, bool with_prefix) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  if (with_prefix) bytes = LengthPrefix(text.size());
  bytes.append(text);
  return bytes;
}

}  // namespace recsim
