// SPDX-License-Identifier: Apache-2.0
#include "core/record_operations.h"

#include <cstring>

#include "core/exchange.h"
#include "base/record_fields.h"
#include "core/reply_values.h"
#include "core/result_codes.h"

namespace velkor {

// The operations below reach the fields by byte offset, so order and widths must hold exactly. The
// widths add up to 94 bytes, which leaves no room for padding.
static_assert(sizeof(ZFYInfo) == 8 + 7 + 33 + 13 + 33, "ZFYInfo fields lie end to end");
static_assert(offsetof(ZFYInfo, serial) == 0, "ZFYInfo layout");
static_assert(offsetof(ZFYInfo, user_no) == 8, "ZFYInfo layout");
static_assert(offsetof(ZFYInfo, user_name) == 15, "ZFYInfo layout");
static_assert(offsetof(ZFYInfo, unit_no) == 48, "ZFYInfo layout");
static_assert(offsetof(ZFYInfo, unit_name) == 61, "ZFYInfo layout");

namespace {

struct FieldSpec {
  const char* member;
  size_t offset;
  size_t width;
  bool isName;  // user and unit names travel in UTF-8 and are shown in ANSI
};

// GetRecord and WriteRecord both walk this table, so a row added here is read and written alike;
// the member text is the JSON name.
constexpr FieldSpec kFields[] = {
    {"serial", offsetof(ZFYInfo, serial), sizeof(ZFYInfo::serial), false},
    {"user_no", offsetof(ZFYInfo, user_no), sizeof(ZFYInfo::user_no), false},
    {"user_name", offsetof(ZFYInfo, user_name), sizeof(ZFYInfo::user_name), true},
    {"unit_no", offsetof(ZFYInfo, unit_no), sizeof(ZFYInfo::unit_no), false},
    {"unit_name", offsetof(ZFYInfo, unit_name), sizeof(ZFYInfo::unit_name), true},
};

}  // namespace

Status GetIdCode(DeviceLink& link, char* idCode, uint16_t* retCode) {
  if (idCode == nullptr || retCode == nullptr) return Refuse(retCode, kCommonCodes);
  return RunOperation(link, retCode, kCommonCodes, "GetIDCode", std::nullopt, [&](const Json::Value& reply) {
    std::string code;
    if (const Json::Value* member = DataMember(reply, "IDCode")) code = ValueAsText(*member).value_or("");
    // idCode must have room for 64 bytes: a 70-byte code keeps its first 63, and the zero goes to
    // index 63. A reply without the member leaves an empty string.
    size_t length = std::min(code.size(), kIdCodeLongest);
    std::memcpy(idCode, code.data(), length);
    idCode[length] = '\0';
  });
}

Status GetRecord(DeviceLink& link, const VariantFeatures& features, ZFYInfo* info, const char* password,
                        uint16_t* retCode) {
  if (info == nullptr || password == nullptr || retCode == nullptr) return Refuse(retCode, kCommonCodes);
  Json::Value data(Json::objectValue);
  data["password"] = password;
  return RunOperation(link, retCode, kCommonCodes, "GetZFYInfo", data, [&](const Json::Value& reply) {
    char* record = reinterpret_cast<char*>(info);
    for (const FieldSpec& field : kFields) {
      const Json::Value* member = DataMember(reply, field.member);
      // The field keeps what the caller had in it, so a caller that wants absent members to read
      // as empty passes a zeroed info.
      if (member == nullptr) continue;
      auto text = ValueAsText(*member);
      if (!text) continue;  // an object or array counts as absent
      if (field.isName && features.convertsNameFields) {
        // The limit counts converted bytes, as the two encodings differ in length: user_name takes
        // 32, so 16 double-byte characters fit, though at three bytes each in UTF-8 they need 48.
        // FillField then has nothing left to cut, which matters because it cuts by UTF-8 rules.
        text = ConvertWithin(*text, field.width - 1, [&link](const std::string& t) { return link.env().Utf8ToAnsi(t); });
      }
      FillField(record + field.offset, field.width, *text);
    }
  });
}

Status WriteRecord(DeviceLink& link, const VariantFeatures& features, const ZFYInfo* info,
                          const char* password, uint16_t* retCode) {
  if (info == nullptr || password == nullptr || retCode == nullptr) return Refuse(retCode, kCommonCodes);
  Json::Value data(Json::objectValue);
  data["password"] = password;
  const char* record = reinterpret_cast<const char*>(info);
  for (const FieldSpec& field : kFields) {
    std::string text = FieldText(record + field.offset, field.width);
    // Names are typed in the ANSI code page; the recorder stores UTF-8.
    if (field.isName && features.convertsNameFields) text = link.env().AnsiToUtf8(text);
    // Empty fields are sent too, as empty text, so info must hold the whole record and not just
    // the changes.
    data[field.member] = text;
  }
  return RunOperation(link, retCode, kCommonCodes, "WriteZFYInfo", data, [](const Json::Value&) {});
}

}  // namespace velkor
