// SPDX-License-Identifier: Apache-2.0
// The personnel record: its five texts, their limits (the sizes of the
// interface's ZFYInfo fields, less the terminating zero, are the one source)
// and the fixed-width fields that carry them.
#ifndef VELKOR_BASE_RECORD_FIELDS_H_
#define VELKOR_BASE_RECORD_FIELDS_H_

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "velkor.h"

namespace velkor {

// The record's five texts, as the recorder holds them (UTF-8 in the
// standard build's requests).
struct Record {
  std::string serial;
  std::string user_no;
  std::string user_name;
  std::string unit_no;
  std::string unit_name;
  bool operator==(const Record& other) const {
    return serial == other.serial && user_no == other.user_no && user_name == other.user_name &&
           unit_no == other.unit_no && unit_name == other.unit_name;
  }
  bool operator!=(const Record& other) const { return !(*this == other); }
};

// Bytes each text may hold: its ZFYInfo field without the terminating zero.
constexpr size_t kSerialLimit = sizeof(ZFYInfo::serial) - 1;
constexpr size_t kUserNoLimit = sizeof(ZFYInfo::user_no) - 1;
constexpr size_t kUserNameLimit = sizeof(ZFYInfo::user_name) - 1;
constexpr size_t kUnitNoLimit = sizeof(ZFYInfo::unit_no) - 1;
constexpr size_t kUnitNameLimit = sizeof(ZFYInfo::unit_name) - 1;

struct RecordField {
  const char* name;  // the request's and the roster's name for it
  size_t limit;      // bytes
  std::string Record::*member;
};
// In the order of the record (and of a roster's columns).
const std::array<RecordField, 5>& RecordFields();

// The text of a field: up to its first zero byte, or the whole field when it
// holds none (a full field is never read into its neighbour).
std::string FieldText(const char* field, size_t width);

// Zero-fills the field, then copies text cut to width-1 bytes. text is
// UTF-8 (or bytes treated as such): the cut never splits a character.
void FillField(char* field, size_t width, const std::string& text);

// Converts UTF-8 text one character at a time with convert and keeps the
// longest run of whole converted characters within limit bytes, so a
// double-byte character is never cut in half.
std::string ConvertWithin(const std::string& utf8, size_t limit,
                          const std::function<std::string(const std::string&)>& convert);

}  // namespace velkor

#endif  // VELKOR_BASE_RECORD_FIELDS_H_
