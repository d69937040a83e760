// SPDX-License-Identifier: Apache-2.0
// The audit's question answered on the board: a recorder's or a person's
// history (who had which recorder, when, from which PC), filtered by time,
// and its export as CSV. Pure: the rows come from fleet::AuditLog.
#ifndef DORVANE_BOARD_BOARD_HISTORY_H_
#define DORVANE_BOARD_BOARD_HISTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "fleet/audit_log.h"

namespace dorvane::board {

struct HistoryFilter {
  // A recorder: its adb serial or the serial its record held. Empty: any.
  std::string recorder;
  // A person: the user_no or user_name of a record a change read, meant
  // or left. Empty: anyone.
  std::string person;
  std::optional<long long> sinceUtcMs;  // at or after
  std::optional<long long> untilUtcMs;  // before
};

// The audit's query for the filter (the recorder and the times; the
// person is matched after, in KeepPerson, since the audit keeps records as
// JSON).
velkor::fleet::AuditQuery QueryOf(const HistoryFilter& filter);

// The rows of the changes whose record (before, meant or after) names the
// person; all rows when the filter names none.
std::vector<velkor::fleet::AuditRow> KeepPerson(const std::vector<velkor::fleet::AuditRow>& rows,
                                               const std::string& person);

// The rows as a CSV file in UTF-8 with a byte order mark (so that a
// spreadsheet on a Chinese Windows reads it as UTF-8), one header line of
// fixed English names, CR LF line ends, fields quoted where they must be.
std::string HistoryCsv(const std::vector<velkor::fleet::AuditRow>& rows);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_HISTORY_H_
