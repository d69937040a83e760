// SPDX-License-Identifier: Apache-2.0
// How velkorctl shows the fleet's reports and the audit history: a table
// for people (failures in the cause table's words), or one JSON object per
// line (and CSV for the history) for scripts, which keep the cause's name
// and the failure's message as fields of their own.
#ifndef VELKORCTL_REPORT_FORMAT_H_
#define VELKORCTL_REPORT_FORMAT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "fleet/audit_log.h"
#include "fleet/report.h"
#include "local_time.h"

namespace velkorctl {

// {"cause":...,"error":...,"ok":...,"operation":...,"serial":...,
// "values":{...}} on one line, without the line end; "cause" (CauseName)
// and "error" (the message) are null when ok.
std::string ReportJson(const velkor::fleet::RecorderReport& report);

// One row per recorder: SERIAL, RESULT, the values' columns (in the order
// they first appear), ERROR when any failed. Columns are padded by display
// width, so Chinese names line up.
std::string ReportTable(const std::vector<velkor::fleet::RecorderReport>& reports);

// The columns' width on a terminal: wide (East Asian) characters count 2.
std::size_t DisplayWidth(const std::string& utf8);

// The audit history in the three forms of "velkorctl history".
//
// The table answers who had which recorder when: one line per change (a
// started row with its end), in local time with the zone's offset, the adb
// serial and the record's serial, the operation, its result ("done",
// "failed: " and the cause, "started without end") and the person the
// record names after the change (before it when no record was read after).
std::string HistoryTable(const std::vector<velkor::fleet::AuditRow>& rows, const ZoneOffset& zone);
// One line per audit row, the times in UTC as stored. The same fields in
// both: the records as objects in JSON and one CSV column per record field
// ("record_after.user_name"); the detail as an object when it is a JSON
// object, else as its text.
std::string HistoryJsonLines(const std::vector<velkor::fleet::AuditRow>& rows);
std::string HistoryCsv(const std::vector<velkor::fleet::AuditRow>& rows);

}  // namespace velkorctl

#endif  // VELKORCTL_REPORT_FORMAT_H_
