// SPDX-License-Identifier: Apache-2.0
// What the simulated recorder remembers, and the JSON file that keeps it
// across restarts.
#pragma once

#include <json/json.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace recsim {

// The personnel record ("ZFY info") of the recorder.
struct PersonnelRecord {
  std::string serial = "1234567";
  std::string user_no = "000001";
  std::string user_name = "测试用户";
  std::string unit_no = "310000000001";
  std::string unit_name = "模拟单位";

  bool operator==(const PersonnelRecord& other) const;
};

struct RecorderState {
  std::string password = "123456";
  std::string id_code = "ZFY-SIM-0001";
  PersonnelRecord record;
  int width = 1920;
  int height = 1080;
  int battery = 87;
  std::string clock;               // the last clock text set; empty: never
  std::optional<int> time_zone;    // the zone sent with it, if any
  std::string storage_mode = "normal";  // "normal" or "msdc"

  bool operator==(const RecorderState& other) const;
  bool operator!=(const RecorderState& other) const { return !(*this == other); }
};

// The file form. Member names: password, id_code, record {serial, user_no,
// user_name, unit_no, unit_name}, width, height, battery, clock, time_zone
// (null when none), storage_mode.
Json::Value StateToJson(const RecorderState& state);

// Reads the file form. Members that are absent keep their value from
// `defaults`; a member of the wrong type is an error.
bool StateFromJson(const Json::Value& json, const RecorderState& defaults,
                   RecorderState* out, std::string* error);

// Holds the state; when it has a file, every change is written there
// atomically (and synced) before it takes effect. Thread-safe.
class StateStore {
 public:
  // In memory only.
  explicit StateStore(RecorderState initial = {});

  // Backed by `path`: reads it when it exists (members it lacks come from
  // `initial`), otherwise creates it from `initial`. Returns null and sets
  // `error` when the file cannot be read, parsed or created.
  static std::unique_ptr<StateStore> Open(const std::string& path,
                                          const RecorderState& initial,
                                          std::string* error);

  RecorderState Get() const;

  // Makes `next` the state. With a file, the file is written first; if that
  // fails the state stays as it was and false is returned.
  bool Commit(const RecorderState& next, std::string* error);

  const std::string& path() const { return path_; }

 private:
  mutable std::mutex mutex_;
  RecorderState state_;
  std::string path_;
};

}  // namespace recsim
