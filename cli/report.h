// What velkorctl prints about each recorder: a table for people, or one
// JSON object per recorder per line for scripts.
#ifndef VELKORCTL_REPORT_H_
#define VELKORCTL_REPORT_H_

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

#include "audit_log.h"

namespace velkorctl {

struct RecorderReport {
  std::string serial;
  std::string operation;
  bool ok = false;
  std::string error;
  // In the order the table shows them.
  std::vector<std::pair<std::string, Json::Value>> values;

  void Set(const std::string& name, Json::Value value) { values.emplace_back(name, std::move(value)); }
};

// {"serial":...,"operation":...,"ok":...,"error":...,"values":{...}} on one
// line, without the line end; "error" is null when ok.
std::string ReportJson(const RecorderReport& report);

// One row per recorder: SERIAL, RESULT, the values' columns (in the order
// they first appear), ERROR when any failed. Columns are padded by display
// width, so Chinese names line up.
std::string ReportTable(const std::vector<RecorderReport>& reports);

// The columns' width on a terminal: wide (East Asian) characters count 2.
std::size_t DisplayWidth(const std::string& utf8);

// The audit history in the three forms of "velkorctl history".
std::string HistoryTable(const std::vector<AuditRow>& rows);
std::string HistoryJsonLines(const std::vector<AuditRow>& rows);
std::string HistoryCsv(const std::vector<AuditRow>& rows);

}  // namespace velkorctl

#endif  // VELKORCTL_REPORT_H_
