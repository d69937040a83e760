// SPDX-License-Identifier: Apache-2.0
#include "core/request.h"

#include <json/writer.h>

#include "base/json_parse.h"
#include "base/utf8.h"

namespace velkor {

// Builds the JSON requests and judges the replies to them. A sequence number goes into
// BuildRequest, and the same number later lets AnswersAnotherRequest tell a stray reply from the
// awaited one. CheckReply tests only parsing and errCode, so matching the sequence is a separate
// step for its caller. The functions share no state.
int NextSequenceNumber(std::int64_t calendarSeconds) {
  // The linear congruential generator of the Windows C runtime, seeded with
  // the low 32 bits of the second: one draw of 0..32767.
  std::uint32_t state = static_cast<std::uint32_t>(calendarSeconds);
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 1 gives 2745024,
  // whose upper half is 41, so the result is 42.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF) + 1;
}

std::string BuildRequest(const std::string& method, int sequence, const std::optional<Json::Value>& data) {
  Json::Value root(Json::objectValue);
  root["method"] = method;
  root["seq"] = sequence;
  root["request"] = true;
  if (data) root["data"] = *data;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The compact writer's exact bytes are what the recorder expects.
  Json::FastWriter writer;
#pragma GCC diagnostic pop
  return writer.write(root);
}

bool TextsAreUtf8(const Json::Value& value) {
  if (value.isString()) return IsValidUtf8(value.asString());
  if (value.isArray()) {
    for (const Json::Value& element : value) {
      if (!TextsAreUtf8(element)) return false;
    }
  }
  if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      // Names are tested as well as values, and the first invalid text ends the whole walk.
      if (!IsValidUtf8(name) || !TextsAreUtf8(value[name])) return false;
    }
  }
  return true;
}

std::optional<Json::Value> ParseReply(const std::string& text) { return ParseJson(text); }

bool ReplyAccepted(const Json::Value& root) {
  if (!root.isObject()) return false;
  // root is const, so a missing errCode yields a null value and inserts nothing.
  const Json::Value& code = root["errCode"];
  return !code.isNull() && code.isInt() && code.asInt() == 200;
}

bool AnswersAnotherRequest(const Json::Value& root, int sequence) {
  if (!root.isObject()) return false;
  const Json::Value& seq = root["seq"];
  return seq.isInt() && seq.asInt() != sequence;
}

std::optional<Json::Value> CheckReply(const std::string& text) {
  auto root = ParseReply(text);
  if (!root || !ReplyAccepted(*root)) return std::nullopt;
  return root;
}

}  // namespace velkor
