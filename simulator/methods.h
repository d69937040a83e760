// SPDX-License-Identifier: Apache-2.0
// One handler per recorder method. Each takes the request's "data" and the
// current state and says what to answer and, when the method changes the
// recorder, the state to keep. Only FaceInfo touches the file system (it
// creates the person's directory in the storage directory).
#pragma once

#include <json/json.h>

#include <functional>
#include <optional>
#include <string>

#include "recorder_state.h"

namespace recsim {

struct MethodContext {
  std::string storage_dir;  // absolute; FaceInfo fails without it
  // When set, used instead of storage_dir: makes the directory on first use
  // and returns its absolute path ("" when it cannot).
  std::function<std::string()> make_storage_dir;

  std::string StorageDir() const {
    return make_storage_dir ? make_storage_dir() : storage_dir;
  }
};

struct MethodResult {
  int err_code = 200;
  std::string msg;                        // set on refusals
  Json::Value data;                       // null: the reply has no "data"
  std::optional<RecorderState> new_state;  // set when the state changes
};

bool IsKnownMethod(const std::string& method);

// `data` is the request's "data" member, null when the request had none.
MethodResult HandleMethod(const std::string& method, const Json::Value& data,
                          const RecorderState& state,
                          const MethodContext& context);

// "YYYY-MM-DD hh:mm:ss" with a real calendar date and a time of day.
bool IsValidClockText(const std::string& text);

}  // namespace recsim
