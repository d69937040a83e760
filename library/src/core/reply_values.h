// SPDX-License-Identifier: Apache-2.0
// Reading members of an accepted reply. Replies come from outside: a member
// of the wrong type counts as absent, never as a fault.
#ifndef VELKOR_CORE_REPLY_VALUES_H_
#define VELKOR_CORE_REPLY_VALUES_H_

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

// The member name of the reply's "data" object; nullptr when "data" is not
// an object or the member is missing or null.
const Json::Value* DataMember(const Json::Value& reply, const char* name);

// A member's value as text: a string as it is, a number as its JSON text,
// true and false as words. The text ends at its first zero character.
// nullopt for objects, arrays and null.
std::optional<std::string> ValueAsText(const Json::Value& value);

// A whole number within the signed 32-bit range (1080.0 counts); nullopt
// for strings, fractions, values out of range, booleans, objects, arrays.
std::optional<std::int32_t> ValueAsWholeNumber(const Json::Value& value);

}  // namespace velkor

#endif  // VELKOR_CORE_REPLY_VALUES_H_
