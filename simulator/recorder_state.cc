// SPDX-License-Identifier: Apache-2.0
#include "recorder_state.h"

#include <filesystem>

#include "file_util.h"

namespace recsim {
namespace {

// Compares recorder states, converts them to and from JSON, and keeps one behind a mutex, backed
// by a file when Open made the store. Open loads or creates the file; after that, Commit writes it
// before replacing the state in memory. Loading starts from a copy of the defaults and hands it
// over only when no known member has a wrong type. A new field must be added to the comparison and
// to both conversions.
std::string StyledJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

// An absent member counts as success and leaves *out as it was, which is how defaults survive.
// error is written without a null check, so callers must pass a real string.
bool ReadString(const Json::Value& obj, const char* name, std::string* out,
                std::string* error) {
  if (!obj.isMember(name)) return true;
  const Json::Value& v = obj[name];
  if (!v.isString()) {
    *error = std::string("member \"") + name + "\" must be a string";
    return false;
  }
  *out = v.asString();
  return true;
}

// Same contract as ReadString. isInt also checks the range, so 3000000000 is refused here and
// asInt cannot throw.
bool ReadInt(const Json::Value& obj, const char* name, int* out,
             std::string* error) {
  if (!obj.isMember(name)) return true;
  const Json::Value& v = obj[name];
  if (!v.isInt()) {
    *error = std::string("member \"") + name + "\" must be an integer";
    return false;
  }
  *out = v.asInt();
  return true;
}

}  // namespace

bool PersonnelRecord::operator==(const PersonnelRecord& o) const {
  return serial == o.serial && user_no == o.user_no &&
         user_name == o.user_name && unit_no == o.unit_no &&
         unit_name == o.unit_name;
}

bool RecorderState::operator==(const RecorderState& o) const {
  return password == o.password && id_code == o.id_code &&
         record == o.record && width == o.width && height == o.height &&
         battery == o.battery && clock == o.clock &&
         time_zone == o.time_zone && storage_mode == o.storage_mode;
}

Json::Value StateToJson(const RecorderState& s) {
  Json::Value json(Json::objectValue);
  json["password"] = s.password;
  json["id_code"] = s.id_code;
  Json::Value& record = json["record"];
  record["serial"] = s.record.serial;
  record["user_no"] = s.record.user_no;
  record["user_name"] = s.record.user_name;
  record["unit_no"] = s.record.unit_no;
  record["unit_name"] = s.record.unit_name;
  json["width"] = s.width;
  json["height"] = s.height;
  json["battery"] = s.battery;
  json["clock"] = s.clock;
  // No zone is written as null rather than left out: on reading, an absent member would take the
  // default's zone.
  json["time_zone"] = s.time_zone ? Json::Value(*s.time_zone) : Json::Value();
  json["storage_mode"] = s.storage_mode;
  return json;
}

bool StateFromJson(const Json::Value& json, const RecorderState& defaults,
                   RecorderState* out, std::string* error) {
  std::string why;
  if (!json.isObject()) {
    if (error) *error = "state is not a JSON object";
    return false;
  }
  // Works on a copy, so a member that fails halfway does not leave *out partly changed.
  RecorderState s = defaults;
  bool ok = ReadString(json, "password", &s.password, &why) &&
            ReadString(json, "id_code", &s.id_code, &why) &&
            ReadInt(json, "width", &s.width, &why) &&
            ReadInt(json, "height", &s.height, &why) &&
            ReadInt(json, "battery", &s.battery, &why) &&
            ReadString(json, "clock", &s.clock, &why) &&
            ReadString(json, "storage_mode", &s.storage_mode, &why);
  if (ok && json.isMember("time_zone")) {
    const Json::Value& tz = json["time_zone"];
    // Null clears a zone that the defaults may hold.
    if (tz.isNull()) {
      s.time_zone.reset();
    } else if (tz.isInt()) {
      s.time_zone = tz.asInt();
    } else {
      why = "member \"time_zone\" must be an integer or null";
      ok = false;
    }
  }
  if (ok && json.isMember("record")) {
    const Json::Value& r = json["record"];
    if (!r.isObject()) {
      why = "member \"record\" must be an object";
      ok = false;
    } else {
      ok = ReadString(r, "serial", &s.record.serial, &why) &&
           ReadString(r, "user_no", &s.record.user_no, &why) &&
           ReadString(r, "user_name", &s.record.user_name, &why) &&
           ReadString(r, "unit_no", &s.record.unit_no, &why) &&
           ReadString(r, "unit_name", &s.record.unit_name, &why);
    }
  }
  if (!ok) {
    if (error) *error = why;
    return false;
  }
  *out = s;
  return true;
}

StateStore::StateStore(RecorderState initial) : state_(std::move(initial)) {}

// When the file exists, members it lacks are filled in memory only; the file itself changes at the
// next Commit.
std::unique_ptr<StateStore> StateStore::Open(const std::string& path,
                                             const RecorderState& initial,
                                             std::string* error) {
  auto store = std::make_unique<StateStore>(initial);
  store->path_ = path;

  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return nullptr;
    Json::Value json;
    std::string parse_errors;
    // Default reader settings, unlike the strict ones for requests, so comments in the file are
    // accepted.
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try {
      parsed = reader->parse(text.data(), text.data() + text.size(), &json,
                             &parse_errors);
    } catch (const std::exception& e) {
      parse_errors = e.what();
    }
    if (!parsed) {
      if (error) *error = path + " is not valid JSON: " + parse_errors;
      return nullptr;
    }
    std::string why;
    if (!StateFromJson(json, initial, &store->state_, &why)) {
      if (error) *error = path + ": " + why;
      return nullptr;
    }
    return store;
  }

  // Writing at once makes an unwritable path fail here instead of at the first Commit.
  if (!WriteFileAtomically(path, StyledJson(StateToJson(initial)), true,
                           error)) {
    return nullptr;
  }
  return store;
}

// Returns a copy, so the caller can use it without the lock while commits go on.
RecorderState StateStore::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

// The lock covers both the write and the assignment, so concurrent commits reach file and memory
// in the same order. Get and Commit lock separately: a caller that reads, changes and commits must
// keep other writers out, or the later commit overwrites the earlier.
bool StateStore::Commit(const RecorderState& next, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!path_.empty() &&
      !WriteFileAtomically(path_, StyledJson(StateToJson(next)), true, error)) {
    return false;
  }
  state_ = next;
  return true;
}

}  // namespace recsim
