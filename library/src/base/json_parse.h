// SPDX-License-Identifier: Apache-2.0
// JSON text read from outside (a recorder's reply, a Config.ini value),
// parsed the way JsonCpp's Json::Reader does in its default mode: comments
// allowed, any root type, whatever follows the first value ignored.
#ifndef VELKOR_BASE_JSON_PARSE_H_
#define VELKOR_BASE_JSON_PARSE_H_

#include <json/value.h>

#include <optional>
#include <string>

namespace velkor {

// The parsed value, or nothing when the text is not JSON. Never throws: a
// text nested past the reader's limit counts as not JSON.
std::optional<Json::Value> ParseJson(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_BASE_JSON_PARSE_H_
