// SPDX-License-Identifier: Apache-2.0
#include "methods.h"

#include <filesystem>

#include "face_store.h"
#include "file_util.h"
#include "protocol.h"

namespace recsim {
namespace {

// Sets only the code and the message. new_state is left alone, so a refused request proposes no
// change.
MethodResult Refuse(int code, std::string msg) {
  MethodResult result;
  result.err_code = code;
  result.msg = std::move(msg);
  return result;
}

// Reads data[name] as a string. On failure fills `refusal` (400).
bool GetString(const Json::Value& data, const char* name, std::string* out,
               MethodResult* refusal) {
  // `data` must be an object, which HandleMethod ensures. A member that is present but null passes
  // this test and is refused below as not being a string.
  if (!data.isMember(name)) {
    *refusal = Refuse(kBadRequest, std::string("member \"") + name +
                                       "\" is missing");
    return false;
  }
  const Json::Value& v = data[name];
  if (!v.isString()) {
    *refusal = Refuse(kBadRequest, std::string("member \"") + name +
                                       "\" must be a string");
    return false;
  }
  *out = v.asString();
  return true;
}

// Compares the member "IDCode" with the password, not with state.id_code, which is what GetIDCode
// returns.
MethodResult InitDevice(const Json::Value& data, const RecorderState& state,
                        const MethodContext&) {
  MethodResult result;
  std::string id_code;
  if (!GetString(data, "IDCode", &id_code, &result)) return result;
  if (id_code != state.password) return Refuse(kWrongPassword, "wrong password");
  return result;
}

MethodResult GetIDCode(const Json::Value&, const RecorderState& state,
                       const MethodContext&) {
  MethodResult result;
  result.data["IDCode"] = state.id_code;
  return result;
}

MethodResult GetZFYInfo(const Json::Value&, const RecorderState& state,
                        const MethodContext&) {
  MethodResult result;
  result.data["serial"] = state.record.serial;
  result.data["user_no"] = state.record.user_no;
  result.data["user_name"] = state.record.user_name;
  result.data["unit_no"] = state.record.unit_no;
  result.data["unit_name"] = state.record.unit_name;
  return result;
}

// All or nothing: the five members go into a local record first, and the || chain stops at the
// first bad one with its refusal already in `result`. As in the other handlers that change
// something, the state passed in stays untouched and a changed copy is handed back in new_state.
MethodResult WriteZFYInfo(const Json::Value& data, const RecorderState& state,
                          const MethodContext&) {
  MethodResult result;
  PersonnelRecord record;
  if (!GetString(data, "serial", &record.serial, &result) ||
      !GetString(data, "user_no", &record.user_no, &result) ||
      !GetString(data, "user_name", &record.user_name, &result) ||
      !GetString(data, "unit_no", &record.unit_no, &result) ||
      !GetString(data, "unit_name", &record.unit_name, &result)) {
    return result;
  }
  RecorderState next = state;
  next.record = record;
  result.new_state = next;
  return result;
}

MethodResult SyncDevTime(const Json::Value& data, const RecorderState& state,
                         const MethodContext&) {
  MethodResult result;
  std::string time;
  if (!GetString(data, "time", &time, &result)) return result;
  if (!IsValidClockText(time)) {
    return Refuse(kBadRequest, "member \"time\" must be YYYY-MM-DD hh:mm:ss");
  }
  // Stays empty when the request has no "timeZone", and is stored that way below, so an earlier
  // zone is cleared rather than kept.
  std::optional<int> zone;
  if (data.isMember("timeZone")) {
    const Json::Value& tz = data["timeZone"];
    // The type is tested first because asInt throws on values it cannot convert. Both ends are
    // allowed: -12 and 14 pass, 15 and the string "8" are refused.
    if (!tz.isInt() || tz.asInt() < -12 || tz.asInt() > 14) {
      return Refuse(kBadRequest,
                    "member \"timeZone\" must be an integer from -12 to 14");
    }
    zone = tz.asInt();
  }
  RecorderState next = state;
  next.clock = time;
  next.time_zone = zone;
  result.new_state = next;
  return result;
}

// Takes nothing from the data; the password it must carry has been checked by HandleMethod before
// this runs.
MethodResult SetMSDC(const Json::Value&, const RecorderState& state,
                     const MethodContext&) {
  MethodResult result;
  RecorderState next = state;
  next.storage_mode = "msdc";
  result.new_state = next;
  return result;
}

MethodResult ReadDeviceResolution(const Json::Value&,
                                  const RecorderState& state,
                                  const MethodContext&) {
  MethodResult result;
  result.data["width"] = state.width;
  result.data["height"] = state.height;
  return result;
}

MethodResult ReadDeviceBatteryDumpEnergy(const Json::Value&,
                                         const RecorderState& state,
                                         const MethodContext&) {
  MethodResult result;
  result.data["battery"] = state.battery;
  return result;
}

// {"data":{"newpwd":..,"oldpwd":..},"method":"updatepwd",...}
MethodResult UpdatePassword(const Json::Value& data, const RecorderState& state,
                            const MethodContext&) {
  // The table does not ask for "password" here because "oldpwd" proves knowledge of it. A request
  // that carries "password" as well must have both right.
  MethodResult result;
  std::string old_password;
  std::string new_password;
  if (!GetString(data, "oldpwd", &old_password, &result) ||
      !GetString(data, "newpwd", &new_password, &result)) {
    return result;
  }
  // Compared before the new password is looked at, so a request with a wrong old one and an empty
  // new one gets the wrong password code.
  if (old_password != state.password) {
    return Refuse(kWrongPassword, "wrong old password");
  }
  if (new_password.empty()) {
    return Refuse(kBadRequest, "member \"newpwd\" is empty");
  }
  RecorderState next = state;
  next.password = new_password;
  result.new_state = next;
  return result;
}

// The person's particulars. Every member is sent by the tool; "sex" and
// "remark" may be empty, "isMarriage" is 1 (married) or 2 (not married).
MethodResult FaceInfo(const Json::Value& data, const RecorderState&,
                      const MethodContext& context) {
  // Checked in this order, and the first member that fails decides the message. All checks on the
  // data come before anything is created on disk.
  static const char* const kRequired[] = {
      "name",      "birthday", "IDCard",    "nativePlace",
      "telephone", "IDCardAddr", "liveAddr", "education"};
  static const char* const kOptional[] = {"sex", "remark"};

  MethodResult result;
  std::string text;
  for (const char* name : kRequired) {
    if (!GetString(data, name, &text, &result)) return result;
    if (text.empty()) {
      return Refuse(kBadRequest, std::string("member \"") + name +
                                     "\" is empty");
    }
  }
  // These may be empty but not absent: GetString still refuses a missing one.
  for (const char* name : kOptional) {
    if (!GetString(data, name, &text, &result)) return result;
  }
  // Reading a missing member of a const value gives null, which is not an integer, so absence is
  // refused by the same test.
  const Json::Value& married = data["isMarriage"];
  if (!married.isInt() || (married.asInt() != 1 && married.asInt() != 2)) {
    return Refuse(kBadRequest, "member \"isMarriage\" must be 1 or 2");
  }

  // Asked for only now because the call may create the temporary directory; a request refused
  // above leaves no trace on disk.
  const std::string storage = context.StorageDir();
  if (storage.empty()) return Refuse(kInternalError, "no storage directory");
  // "IDCard" is not empty here but may consist only of characters that are dropped, for example
  // "***"; then the name is used.
  const std::string dir_name =
      PersonDirName(data["IDCard"].asString(), data["name"].asString());
  std::filesystem::path dir;
  std::string error;
  if (!CreatePersonDir(storage, dir_name, &dir, &error)) {
    return Refuse(kInternalError, error);
  }
  // Keep what was received beside the photos, for anyone checking it later.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  // Not synced to disk, but still replaced as a whole. A second request that leads to the same
  // directory overwrites the file of the first.
  if (!WriteFileAtomically((dir / "face_info.json").string(),
                           Json::writeString(builder, data) + "\n", false,
                           &error)) {
    return Refuse(kInternalError, error);
  }
  result.data["absolute"] = dir.string();
  return result;
}

using Handler = MethodResult (*)(const Json::Value&, const RecorderState&,
                                 const MethodContext&);

// One row per method. HandleMethod enforces both flags before it calls the handler, so handlers
// need not repeat the checks. The password is looked up only in object data, so a row with
// takes_password must have takes_data too.
struct MethodInfo {
  const char* name;
  bool takes_data;      // "data" must be an object
  bool takes_password;  // data "password" must be the current password
  Handler handler;
};

// Names are compared exactly, including case. A new method needs a handler and a row here;
// IsKnownMethod and HandleMethod both search this table. Mind the order of the two flags, which
// the compiler cannot tell apart.
const MethodInfo kMethods[] = {
    {"Init_Device", true, false, InitDevice},
    {"GetIDCode", false, false, GetIDCode},
    {"GetZFYInfo", true, true, GetZFYInfo},
    {"WriteZFYInfo", true, true, WriteZFYInfo},
    {"SyncDevTime", true, true, SyncDevTime},
    {"SetMSDC", true, true, SetMSDC},
    {"ReadDeviceResolution", true, true, ReadDeviceResolution},
    {"ReadDeviceBatteryDumpEnergy", true, true, ReadDeviceBatteryDumpEnergy},
    {"updatepwd", true, false, UpdatePassword},
    {"FaceInfo", true, false, FaceInfo},
};

// The pointer refers to the static table, so it stays valid for the whole run; null means that no
// row has that name.
const MethodInfo* FindMethod(const std::string& method) {
  for (const MethodInfo& info : kMethods) {
    if (method == info.name) return &info;
  }
  return nullptr;
}

}  // namespace

bool IsKnownMethod(const std::string& method) {
  return FindMethod(method) != nullptr;
}

// Checks in a fixed order: unknown method, missing data, password, then the handler's own checks.
// A request with several mistakes is answered for the first of these. Nothing is stored here; a
// change comes back as new_state in the result.
MethodResult HandleMethod(const std::string& method, const Json::Value& data,
                          const RecorderState& state,
                          const MethodContext& context) {
  const MethodInfo* info = FindMethod(method);
  if (!info) return Refuse(kUnknownMethod, "unknown method");

  if (info->takes_data && !data.isObject()) {
    return Refuse(kBadRequest, "member \"data\" is missing");
  }
  // Any request that carries a password is checked, also where the method
  // does not need one.
  if (data.isObject() && (info->takes_password || data.isMember("password"))) {
    MethodResult refusal;
    std::string password;
    if (!GetString(data, "password", &password, &refusal)) return refusal;
    if (password != state.password) {
      return Refuse(kWrongPassword, "wrong password");
    }
  }
  // Stands in when a method that takes no data got none or something other than an object, so a
  // handler can look up members without a type error. Static, because it is passed on by
  // reference.
  static const Json::Value kEmpty(Json::objectValue);
  return info->handler(data.isObject() ? data : kEmpty, state, context);
}

// Checks the shape first and the calendar second, so the arithmetic only ever sees digits.
// "2024-02-30 10:00:00" passes the first part and fails the second.
bool IsValidClockText(const std::string& t) {
  if (t.size() != 19) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The character wanted at position i, where '0' stands for any digit. Position 10 must be a
    // space, so a 'T' between date and time is refused.
    const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' '
                          : i == 13 || i == 16 ? ':' : '0';
    if (expected == '0') {
      if (t[i] < '0' || t[i] > '9') return false;
    } else if (t[i] != expected) {
      return false;
    }
  }
  // Relies on the loop above having found digits at these positions. At most four are read, so the
  // int cannot overflow: number(0, 4) of "2024-02-29 ..." is 2024.
  auto number = [&t](std::size_t pos, std::size_t len) {
    int n = 0;
    for (std::size_t i = pos; i < pos + len; ++i) n = n * 10 + (t[i] - '0');
    return n;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  // Must come before the table lookup, because month 0 or 13 would index outside kDays.
  if (month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 2000 has 29 days in February, 1900 has 28.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  // The digits cannot give negative numbers, so upper limits are enough for the time. A leap
  // second, written as 60, is refused.
  return day <= days && number(11, 2) <= 23 && number(14, 2) <= 59 &&
         number(17, 2) <= 59;
}

}  // namespace recsim
