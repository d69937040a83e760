// The personnel record as velkorctl handles it: five UTF-8 texts, each with
// the byte limit of its field on the recorder.
#ifndef VELKORCTL_RECORD_H_
#define VELKORCTL_RECORD_H_

#include <array>
#include <cstddef>
#include <string>

namespace velkorctl {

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

struct RecordField {
  const char* name;
  std::size_t limit;  // bytes, without the terminating zero of the device's field
  std::string Record::*member;
};

// In the order of the roster's columns and of the device's record.
inline const std::array<RecordField, 5>& RecordFields() {
  static const std::array<RecordField, 5> fields = {{
      {"serial", 7, &Record::serial},
      {"user_no", 6, &Record::user_no},
      {"user_name", 32, &Record::user_name},
      {"unit_no", 12, &Record::unit_no},
      {"unit_name", 32, &Record::unit_name},
  }};
  return fields;
}

}  // namespace velkorctl

#endif  // VELKORCTL_RECORD_H_
