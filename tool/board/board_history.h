// SPDX-License-Identifier: Apache-2.0
// The audit's question answered on the board: a recorder's or a person's
// history (who had which recorder, when, from which PC), filtered by time,
// its lines as the board's table shows them, and its export as CSV. Pure:
// the rows come from fleet::AuditLog.
#ifndef DORVANE_BOARD_BOARD_HISTORY_H_
#define DORVANE_BOARD_BOARD_HISTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "fleet/audit_log.h"
#include "tool/board/board_texts.h"
#include "tool/board/board_view.h"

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

// The audit's operation ("assign", "sync-time", "udisk", "send") and state
// ("started", "done", "failed") in the user's language: the board's own
// names for its jobs and phases where it has them. A name the board does
// not know (a newer program's) shows as the audit wrote it, so no row is
// hidden behind a blank. In the ANSI code page.
std::string OperationName(const std::string& operation, const ViewContext& context);
std::string AuditStateName(const std::string& state, const ViewContext& context);

// One row of the history table, in the order of CFleetBoard::HistoryTitles:
// the local time, the PC and user, the adb serial, the operation, the
// state, the person (user_no, user_name) and unit the record left, and a
// failure's words. Texts in the ANSI code page.
std::vector<std::string> HistoryLineOf(const velkor::fleet::AuditRow& row, const ViewContext& context);

// The rows as a CSV file in UTF-8 with a byte order mark (so that a
// spreadsheet on a Chinese Windows reads it as UTF-8), one header line of
// fixed English names, CR LF line ends, fields quoted where they must be.
// The operation and state stay as the audit wrote them, in every
// language: the file is data that programs read, like velkorctl's history.
std::string HistoryCsv(const std::vector<velkor::fleet::AuditRow>& rows);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_HISTORY_H_
