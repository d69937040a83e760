// SPDX-License-Identifier: Apache-2.0
#include "fleet/report.h"

#include <algorithm>

namespace velkor::fleet {

// Builds the report for a serial adb does not list and judges a run's reports together; an empty
// list counts as success, since no report in it failed.
RecorderReport NotAttachedReport(const std::string& serial, const std::string& operation) {
  RecorderReport report;
  report.serial = serial;
  report.operation = operation;
  report.status = Status::Failure(Cause::kNoDevice, "not attached");
  return report;
}

bool AllSucceeded(const std::vector<RecorderReport>& reports) {
  return std::all_of(reports.begin(), reports.end(), [](const RecorderReport& r) { return r.ok(); });
}

}  // namespace velkor::fleet
