// SPDX-License-Identifier: Apache-2.0
// The request envelope and the reply rule shared by every exchange with the
// recorder.
#ifndef VELKOR_CORE_REQUEST_H_
#define VELKOR_CORE_REQUEST_H_

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

// 1..32768, drawn from a generator seeded with the calendar second, so every
// request made within the same second carries the same number. The library
// keeps its own generator: reseeding the C runtime's would disturb the host.
int NextSequenceNumber(std::int64_t calendarSeconds);

// The serialised request: {"data":...,"method":...,"request":true,"seq":N}
// in compact form with members in byte order of their names and one LF at
// the end. data, when given, must be an object.
std::string BuildRequest(const std::string& method, int sequence, const std::optional<Json::Value>& data);

// True when every text inside value (strings at any depth and member
// names) is valid UTF-8. The JSON writer does not check: it would turn
// invalid bytes into other characters, so such a request is never sent.
bool TextsAreUtf8(const Json::Value& value);

// Parses a reply text as the recorder's JSON (comments allowed, anything
// after the first value ignored). nullopt when it does not parse.
std::optional<Json::Value> ParseReply(const std::string& text);

// True when the parsed root is an object whose "errCode" is the integer 200
// (200.0 counts; "200" and 200.5 do not).
bool ReplyAccepted(const Json::Value& root);

// True when the root is an object whose "seq" is an integer other than
// sequence: the reply of another request. A reply without one may be ours.
bool AnswersAnotherRequest(const Json::Value& root, int sequence);

// ParseReply and ReplyAccepted together: the accepted root, or nullopt.
std::optional<Json::Value> CheckReply(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_CORE_REQUEST_H_
