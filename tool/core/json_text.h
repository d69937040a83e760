// SPDX-License-Identifier: Apache-2.0
// JSON texts read by the tool (Config.ini values, the recorder's replies),
// parsed as the library parses the recorder's replies.
#ifndef DORVANE_CORE_JSON_TEXT_H_
#define DORVANE_CORE_JSON_TEXT_H_

#include <json/json.h>

#include <optional>
#include <string>

#include "base/json_parse.h"

namespace dorvane {

// The library's parse: the value, or nothing when the text is not JSON.
using velkor::ParseJson;

// The text up to its first zero byte (a reply buffer's contents).
std::string UpToFirstZero(const char* buffer, std::size_t size);

// member of an object as a string: the value when root is an object whose
// member is a JSON string, nothing otherwise (missing, another type, or a
// root that is not an object).
std::optional<std::string> StringMember(const Json::Value& root, const char* member);

}  // namespace dorvane

#endif  // DORVANE_CORE_JSON_TEXT_H_
