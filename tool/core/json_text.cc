#include "core/json_text.h"

#include <cstring>

namespace dorvane {

std::optional<Json::Value> ParseJson(const std::string& text) {
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    Json::Value root;
    if (!reader.parse(text, root, false)) return std::nullopt;
    return root;
  } catch (...) {
    return std::nullopt;
  }
}

std::string UpToFirstZero(const char* buffer, std::size_t size) {
  const void* zero = std::memchr(buffer, 0, size);
  return std::string(buffer, zero != nullptr ? static_cast<const char*>(zero) - buffer : size);
}

std::optional<std::string> StringMember(const Json::Value& root, const char* member) {
  if (!root.isObject()) return std::nullopt;
  const Json::Value* value = root.find(member, member + std::strlen(member));
  if (value == nullptr || !value->isString()) return std::nullopt;
  return value->asString();
}

}  // namespace dorvane
