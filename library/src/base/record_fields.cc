// SPDX-License-Identifier: Apache-2.0
#include "base/record_fields.h"

#include <cstring>

#include "base/utf8.h"

namespace velkor {

// Lists the record's texts in one table, so that code can loop over them through member pointers,
// and moves text in and out of fixed-width fields. FillField writes what FieldText reads back, and
// ConvertWithin fits converted text to a byte limit.
const std::array<RecordField, 5>& RecordFields() {
  static const std::array<RecordField, 5> fields = {{
      {"serial", kSerialLimit, &Record::serial},
      {"user_no", kUserNoLimit, &Record::user_no},
      {"user_name", kUserNameLimit, &Record::user_name},
      {"unit_no", kUnitNoLimit, &Record::unit_no},
      {"unit_name", kUnitNameLimit, &Record::unit_name},
  }};
  return fields;
}

std::string FieldText(const char* field, size_t width) {
  const void* zero = std::memchr(field, 0, width);
  size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : width;
  return std::string(field, length);
}

void FillField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  // width must be at least 1, since width - 1 would wrap at 0. The byte held back keeps its zero
  // from memset.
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
    // Stops at the first character that does not fit, even if a later one would: with limit 5 and
    // two-byte characters, two are kept, 4 bytes.
    if (out.size() + converted.size() > limit) break;
    out += converted;
    pos += length;
  }
  return out;
}

}  // namespace velkor
