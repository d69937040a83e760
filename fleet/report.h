// SPDX-License-Identifier: Apache-2.0
// What a run over many recorders gives back: one report per recorder, with
// the operation, its status (ok, or the cause and the words of whoever
// failed) and the values it read, in the order they were read. Front ends
// render it (velkorctl's table and JSON lines).
#ifndef VELKOR_FLEET_REPORT_H_
#define VELKOR_FLEET_REPORT_H_

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace velkor::fleet {

struct RecorderReport {
  std::string serial;
  std::string operation;
  Status status;
  std::vector<std::pair<std::string, Json::Value>> values;

  bool ok() const { return status.ok(); }
  void Set(const std::string& name, Json::Value value) { values.emplace_back(name, std::move(value)); }
};

// A recorder asked for by serial that adb does not list: kNoDevice, "not
// attached".
RecorderReport NotAttachedReport(const std::string& serial, const std::string& operation);

bool AllSucceeded(const std::vector<RecorderReport>& reports);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_REPORT_H_
