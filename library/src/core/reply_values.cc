// SPDX-License-Identifier: Apache-2.0
#include "core/reply_values.h"

#include <json/writer.h>

namespace velkor {

// Finds a member in a reply's data and turns it into text or a whole number, reporting absence
// through nullptr or nullopt. The pointer from DataMember points into the caller's reply, so it is
// valid only while that reply lives unchanged.
const Json::Value* DataMember(const Json::Value& reply, const char* name) {
  if (!reply.isObject()) return nullptr;
  const Json::Value* data = reply.find("data", "data" + 4);
  // The type is checked before the next lookup because JsonCpp's find throws on values such as
  // strings or arrays.
  if (data == nullptr || !data->isObject()) return nullptr;
  const Json::Value* member = data->find(name, name + std::char_traits<char>::length(name));
  if (member == nullptr || member->isNull()) return nullptr;
  return member;
}

std::optional<std::string> ValueAsText(const Json::Value& value) {
  std::string text;
  if (value.isString()) {
    text = value.asString();
  } else if (value.isBool()) {
    text = value.asBool() ? "true" : "false";
  } else if (value.isNumeric()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::FastWriter writer;
#pragma GCC diagnostic pop
    text = writer.write(value);
    // FastWriter ends its text with a line feed, so 25 arrives as "25\n" and leaves as "25".
    if (!text.empty() && text.back() == '\n') text.pop_back();
  } else {
    return std::nullopt;
  }
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::optional<std::int32_t> ValueAsWholeNumber(const Json::Value& value) {
  if (value.isBool() || !value.isInt()) return std::nullopt;
  return static_cast<std::int32_t>(value.asInt());
}

}  // namespace velkor
