// SPDX-License-Identifier: Apache-2.0
#include "tool/core/json_text.h"

#include <cstring>

namespace dorvane {

std::string UpToFirstZero(const char* buffer, std::size_t size) {
  const void* zero = std::memchr(buffer, 0, size);
  // Without a zero all size bytes are taken, so the buffer needs no terminator.
  return std::string(buffer, zero != nullptr ? static_cast<const char*>(zero) - buffer : size);
}

std::optional<std::string> StringMember(const Json::Value& root, const char* member) {
  // JsonCpp's find accepts only an object or null.
  if (!root.isObject()) return std::nullopt;
  const Json::Value* value = root.find(member, member + std::strlen(member));
  // asString would turn a number into text; isString rejects it first.
  if (value == nullptr || !value->isString()) return std::nullopt;
  return value->asString();
}

}  // namespace dorvane
