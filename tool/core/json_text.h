// JSON texts read by the tool (Config.ini values, the recorder's replies),
// parsed the way JsonCpp's Json::Reader does in its default mode.
#ifndef DORVANE_CORE_JSON_TEXT_H_
#define DORVANE_CORE_JSON_TEXT_H_

#include <json/json.h>

#include <optional>
#include <string>

namespace dorvane {

// The parsed value, or nothing when the text is not JSON. Never throws: a
// text nested past the reader's limit counts as not JSON. The default mode
// accepts comments and any root type and ignores what follows the first value.
std::optional<Json::Value> ParseJson(const std::string& text);

// The text up to its first zero byte (a reply buffer's contents).
std::string UpToFirstZero(const char* buffer, std::size_t size);

// member of an object as a string: the value when root is an object whose
// member is a JSON string, nothing otherwise (missing, another type, or a
// root that is not an object).
std::optional<std::string> StringMember(const Json::Value& root, const char* member);

}  // namespace dorvane

#endif  // DORVANE_CORE_JSON_TEXT_H_
