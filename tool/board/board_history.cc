// SPDX-License-Identifier: Apache-2.0
#include "tool/board/board_history.h"

#include <set>

#include "fleet/audit_time.h"

namespace dorvane::board {
namespace {

using velkor::fleet::AuditRow;

bool NamesPerson(const std::optional<std::string>& recordJson, const std::string& person) {
  if (!recordJson) return false;
  std::optional<velkor::Record> record = velkor::fleet::RecordFromJson(*recordJson);
  return record && (record->user_no == person || record->user_name == person);
}

std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The record a row leaves the recorder with: after, or before for a
// change that wrote none.
std::optional<velkor::Record> RecordOf(const AuditRow& row) {
  if (row.recordAfter) return velkor::fleet::RecordFromJson(*row.recordAfter);
  if (row.recordBefore) return velkor::fleet::RecordFromJson(*row.recordBefore);
  return std::nullopt;
}

}  // namespace

std::string OperationName(const std::string& operation, const ViewContext& context) {
  // The audit's operations are velkorctl's command names; the board's jobs
  // make the same changes and are called by their job names.
  const BoardTexts& texts = context.texts;
  if (operation == "assign") return texts.Text(text::kJobAssign);
  if (operation == "sync-time") return texts.Text(text::kJobSync);
  if (operation == "udisk") return texts.Text(text::kJobUdisk);
  if (operation == "send") return texts.Text(text::kOpSend);
  return context.toAnsi(operation);
}

std::string AuditStateName(const std::string& state, const ViewContext& context) {
  const BoardTexts& texts = context.texts;
  if (state == "started") return texts.Text(text::kAuditStarted);
  if (state == "done") return texts.Text(text::kPhaseDone);
  if (state == "failed") return texts.Text(text::kPhaseFailed);
  return context.toAnsi(state);
}

std::vector<std::string> HistoryLineOf(const AuditRow& row, const ViewContext& context) {
  const std::optional<std::int64_t> ms = velkor::fleet::ParseUtcTimestamp(row.time);
  const std::optional<velkor::Record> record = RecordOf(row);
  // A failure's own words; the state says the rest.
  const std::string result = row.state == "failed" ? context.toAnsi(row.result.value_or("")) : "";
  return {ms ? context.timeText(*ms) : row.time,
          context.toAnsi(row.hostUser),
          context.toAnsi(row.serial),
          OperationName(row.operation, context),
          AuditStateName(row.state, context),
          record ? context.toAnsi(record->user_no) : "",
          record ? context.toAnsi(record->user_name) : "",
          record ? context.toAnsi(record->unit_name) : "",
          result};
}

velkor::fleet::AuditQuery QueryOf(const HistoryFilter& filter) {
  velkor::fleet::AuditQuery query;
  if (!filter.recorder.empty()) query.serials.push_back(filter.recorder);
  query.sinceUtcMs = filter.sinceUtcMs;
  query.untilUtcMs = filter.untilUtcMs;
  return query;
}

std::vector<AuditRow> KeepPerson(const std::vector<AuditRow>& rows, const std::string& person) {
  if (person.empty()) return rows;
  // A change is the person's when any of its rows names them (the record
  // before, the one meant, the one after); then all of its rows are kept,
  // as History keeps a change whole.
  std::set<std::int64_t> changes;
  for (const AuditRow& row : rows) {
    if (NamesPerson(row.recordBefore, person) || NamesPerson(row.detail, person) ||
        NamesPerson(row.recordAfter, person)) {
      changes.insert(row.startedId.value_or(row.id));
    }
  }
  std::vector<AuditRow> kept;
  for (const AuditRow& row : rows) {
    if (changes.count(row.startedId.value_or(row.id)) != 0) kept.push_back(row);
  }
  return kept;
}

std::string HistoryCsv(const std::vector<AuditRow>& rows) {
  std::string csv = "\xEF\xBB\xBF";
  csv += "time,host_user,serial,operation,state,record_serial,user_no,user_name,unit_no,unit_name,cause,result\r\n";
  for (const AuditRow& row : rows) {
    const std::optional<velkor::Record> record = RecordOf(row);
    const std::string fields[] = {
        row.time,
        row.hostUser,
        row.serial,
        row.operation,
        row.state,
        record ? record->serial : "",
        record ? record->user_no : "",
        record ? record->user_name : "",
        record ? record->unit_no : "",
        record ? record->unit_name : "",
        row.cause.value_or(""),
        row.result.value_or(""),
    };
    std::string line;
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    csv += line + "\r\n";
  }
  return csv;
}

}  // namespace dorvane::board
