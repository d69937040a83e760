/*
 * Moves text in and out of fixed-width fields, counting in bytes but cutting only between
 * characters. FillField leaves at least one zero byte at the end, while FieldText also accepts a
 * field without one.
 */
#include "core/record_fields.h"

#include <cstring>

#include "text/utf8.h"

namespace velkor {

std::string FieldText(const char* field, size_t width) {
  const void* zero = std::memchr(field, 0, width);
  size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : width;
  return std::string(field, length);
}

void FillField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  size_t length = Utf8PrefixLength(text, width - 1);
  std::memcpy(field, text.data(), length);
}

std::string ConvertWithin(const std::string& utf8, size_t limit,
                          const std::function<std::string(const std::string&)>& convert) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t length;
    DecodeUtf8At(utf8, pos, length);
    std::string converted = convert(utf8.substr(pos, length));
    // Stops at the first character that does not fit instead of skipping it, so the result is the
    // start of the text without gaps.
    if (out.size() + converted.size() > limit) break;
    out += converted;
    pos += length;
  }
  return out;
}

}  // namespace velkor
