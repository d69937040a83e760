// SPDX-License-Identifier: Apache-2.0
#include "report_format.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/utf8.h"
#include "cause_texts.h"

namespace velkorctl {

using velkor::fleet::AuditRow;
using velkor::fleet::RecorderReport;

namespace {

// Turns recorder reports and audit rows into text: aligned tables for people, JSON lines and CSV
// for programs. Both tables build rows of cells, header first, and hand them to Layout, which pads
// by display width. The history table first joins each started row with its end into one change,
// while the JSON and CSV forms keep one entry per audit row. Stored records are JSON text, parsed
// again here wherever their fields or structure are needed. Nothing is kept between calls.
std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Strings appear without JSON quotes and null as an empty cell; anything else is compact JSON, so
// the number 85 becomes 85 and true becomes true.
std::string CellText(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isNull()) return "";
  return CompactJson(value);
}

// Both ends of each range are included. U+674E lies between 0x2E80 and 0xA4CF and so takes two
// columns; a character outside the ranges takes one.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Lays out rows of cells under a header, two blanks between columns.
std::string Layout(const std::vector<std::vector<std::string>>& rows) {
  // The widths need a full pass before the first line is written, since the widest cell may be in
  // the last row. Rows may differ in length.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // The width is the column's maximum, so the subtraction cannot wrap below zero. A cell 4
      // wide in a column of 6 gets 4 blanks: 2 to fill and 2 between columns. A row's last cell
      // gets none.
      if (i + 1 < row.size()) line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

// The cast to unsigned char matters: std::toupper is undefined for negative values other than EOF,
// which bytes above 127 can be as plain char.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// An absent text becomes null, which keeps it apart from a text that is present but empty.
Json::Value OptionalText(const std::optional<std::string>& text) { return text ? Json::Value(*text) : Json::Value(); }

// Text that does not parse gives null. Callers test isObject(), so a failed parse and a value that
// is no object are treated alike.
Json::Value ParsedJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
  return value;
}

// A record's text as the object it holds; text that holds none stays text.
Json::Value RecordValue(const std::optional<std::string>& json) {
  if (!json) return Json::Value();
  Json::Value object = ParsedJson(*json);
  return object.isObject() ? object : Json::Value(*json);
}

// assign's detail is the record meant, as an object; the other detail is a
// sentence ("method GetIDCode").
Json::Value DetailValue(const std::optional<std::string>& detail) {
  if (!detail) return Json::Value();
  Json::Value object = ParsedJson(*detail);
  return object.isObject() ? object : Json::Value(*detail);
}

// A failed row's result in the cause table's words; a row an older
// velkorctl wrote has no cause, only its message.
std::string ResultText(const AuditRow& row) {
  // A row without a usable cause, or with kOk, shows its stored result unchanged.
  std::optional<velkor::Cause> cause = row.cause ? CauseNamed(*row.cause) : std::nullopt;
  if (!cause || *cause == velkor::Cause::kOk) return row.result.value_or("");
  return FailureText(velkor::Status::Failure(*cause, row.result.value_or("")));
}

// Quotes only a field holding a comma, a quote or a line break, and doubles the quotes inside: a
// "b" becomes "a ""b""". Line breaks stay as they are within the quotes.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// Counts columns, not bytes: a three-byte Chinese character followed by "a" is 4 bytes but 3
// columns. The decoder reports how many bytes to step over.
std::size_t DisplayWidth(const std::string& utf8) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t length = 1;
    char32_t c = velkor::DecodeUtf8At(utf8, pos, length);
    width += Wide(c) ? 2 : 1;
    pos += length;
  }
  return width;
}

std::string ReportJson(const RecorderReport& report) {
  Json::Value object(Json::objectValue);
  object["serial"] = report.serial;
  object["operation"] = report.operation;
  object["ok"] = report.ok();
  object["cause"] = report.ok() ? Json::Value() : Json::Value(velkor::CauseName(report.status.cause()));
  object["error"] = report.ok() ? Json::Value() : Json::Value(report.status.message());
  Json::Value values(Json::objectValue);
  // A name set twice keeps its last value here, while the table shows the first.
  for (const auto& [name, value] : report.values) values[name] = value;
  object["values"] = values;
  return CompactJson(object);
}

// The columns are gathered from all reports before any row is built, so every row has the same
// cells even when recorders report different values.
std::string ReportTable(const std::vector<RecorderReport>& reports) {
  std::vector<std::string> columns;
  bool anyFailed = false;
  for (const RecorderReport& report : reports) {
    anyFailed = anyFailed || !report.ok();
    for (const auto& value : report.values) {
      if (std::find(columns.begin(), columns.end(), value.first) == columns.end()) columns.push_back(value.first);
    }
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header = {"SERIAL", "RESULT"};
  for (const std::string& column : columns) header.push_back(Upper(column));
  if (anyFailed) header.push_back("ERROR");
  rows.push_back(header);
  for (const RecorderReport& report : reports) {
    std::vector<std::string> row = {report.serial, report.ok() ? "ok" : "failed"};
    for (const std::string& column : columns) {
      auto found = std::find_if(report.values.begin(), report.values.end(),
                                [&](const auto& value) { return value.first == column; });
      // "-" marks a value this recorder did not report; a value reported as null leaves the cell
      // empty.
      row.push_back(found == report.values.end() ? "-" : CellText(found->second));
    }
    // Guarded by the same flag as the header, so that the row's cells and the header's stay equal
    // in number.
    if (anyFailed) row.push_back(FailureText(report.status));
    rows.push_back(row);
  }
  return Layout(rows);
}

namespace {

// A change as the table shows it: its started row and its end, either of
// which a query may have left out.
struct Change {
  // Both pointers refer to elements of the rows handed to ChangesOf, so that vector must outlive
  // the changes and stay unmodified.
  const AuditRow* start = nullptr;
  const AuditRow* end = nullptr;
};

// Pairs rows in one pass, so a start must come before its end to be joined. Starts 7 and 8
// followed by an end with startedId 7 give two changes, the first complete and the second still
// open. The map holds indexes because pointers into changes would dangle when it grows.
std::vector<Change> ChangesOf(const std::vector<AuditRow>& rows) {
  std::vector<Change> changes;
  std::map<std::int64_t, std::size_t> startedAt;
  for (const AuditRow& row : rows) {
    if (row.state == "started") {
      startedAt[row.id] = changes.size();
      changes.push_back({&row, nullptr});
      continue;
    }
    auto started = row.startedId ? startedAt.find(*row.startedId) : startedAt.end();
    // An end whose start is not among the rows, or whose start already has an end, becomes a
    // change of its own, so no row is lost.
    if (started != startedAt.end() && changes[started->second].end == nullptr) {
      changes[started->second].end = &row;
    } else {
      changes.push_back({nullptr, &row});
    }
  }
  return changes;
}

// A stored time that does not parse is shown as it stands.
std::string LocalTimeOf(const std::string& stored, const ZoneOffset& zone) {
  std::optional<std::int64_t> utcMs = velkor::fleet::ParseUtcTimestamp(stored);
  return utcMs ? LocalTimeText(*utcMs, zone) : stored;
}

// A missing end is reported as such, since the rows alone do not tell how the change went.
std::string ChangeResult(const Change& change) {
  if (change.end == nullptr) return "started without end";
  if (change.end->state == "failed") return "failed: " + ResultText(*change.end);
  return change.end->state;
}

// The record the recorder holds after the change, or, when none was read
// after it, the one it held before.
std::optional<velkor::Record> PersonOf(const Change& change) {
  // A record after the change that cannot be parsed also falls through to the one before it.
  if (change.end != nullptr && change.end->recordAfter) {
    if (auto after = velkor::fleet::RecordFromJson(*change.end->recordAfter)) return after;
  }
  if (change.start != nullptr && change.start->recordBefore) {
    return velkor::fleet::RecordFromJson(*change.start->recordBefore);
  }
  return std::nullopt;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// The record's fields as CSV cells: each of an object's members by name,
// empty when the row has no record.
void AddRecordCells(const std::optional<std::string>& json, std::vector<std::string>& fields) {
  // The parsed object is a local copy, so looking up a missing member by name adds a null only
  // there, and CellText makes that an empty cell. Five cells are added in every case, which keeps
  // later columns in place.
  Json::Value object = json ? ParsedJson(*json) : Json::Value();
  for (const velkor::RecordField& field : velkor::RecordFields()) {
    fields.push_back(object.isObject() ? CellText(object[field.name]) : "");
  }
}

}  // namespace

std::string HistoryTable(const std::vector<AuditRow>& rows, const ZoneOffset& zone) {
  std::vector<std::vector<std::string>> cells = {
      {"TIME", "SERIAL", "RECORD", "OPERATION", "RESULT", "USER_NO", "USER_NAME", "UNIT"}};
  for (const Change& change : ChangesOf(rows)) {
    // ChangesOf fills at least one of the two pointers, so the start is there whenever the end is
    // not. A finished change therefore shows the time of its end.
    const AuditRow& shown = change.end != nullptr ? *change.end : *change.start;
    std::optional<velkor::Record> person = PersonOf(change);
    velkor::Record record = person.value_or(velkor::Record{});
    cells.push_back({LocalTimeOf(shown.time, zone), shown.serial, OrDash(record.serial), shown.operation,
                     ChangeResult(change), OrDash(record.user_no), OrDash(record.user_name),
                     OrDash(record.unit_name.empty() ? record.unit_no : record.unit_name)});
  }
  return Layout(cells);
}

// Starts and ends stay separate lines; a reader joins them by matching started_id to id. Times are
// given as stored, not in local time.
std::string HistoryJsonLines(const std::vector<AuditRow>& rows) {
  std::string out;
  for (const AuditRow& row : rows) {
    Json::Value object(Json::objectValue);
    object["id"] = Json::Int64(row.id);
    object["started_id"] = row.startedId ? Json::Value(Json::Int64(*row.startedId)) : Json::Value();
    object["time"] = row.time;
    object["host_user"] = row.hostUser;
    object["serial"] = row.serial;
    object["operation"] = row.operation;
    object["state"] = row.state;
    object["record_before"] = RecordValue(row.recordBefore);
    object["record_after"] = RecordValue(row.recordAfter);
    object["detail"] = DetailValue(row.detail);
    object["result"] = OptionalText(row.result);
    object["cause"] = OptionalText(row.cause);
    out += CompactJson(object) + "\n";
  }
  return out;
}

// The header has 7 row columns, 5 fields for each of the two records, and 3 closing columns, 20 in
// all. The cells below are appended in the same order, so a column added to one must be added to
// the other.
std::string HistoryCsv(const std::vector<AuditRow>& rows) {
  std::vector<std::string> header = {"id", "started_id", "time", "host_user", "serial", "operation", "state"};
  for (const char* record : {"record_before", "record_after"}) {
    for (const velkor::RecordField& field : velkor::RecordFields())
      header.push_back(std::string(record) + "." + field.name);
  }
  header.insert(header.end(), {"detail", "result", "cause"});
  std::vector<std::vector<std::string>> lines = {header};
  for (const AuditRow& row : rows) {
    std::vector<std::string> fields = {std::to_string(row.id),
                                       row.startedId ? std::to_string(*row.startedId) : "",
                                       row.time,
                                       row.hostUser,
                                       row.serial,
                                       row.operation,
                                       row.state};
    AddRecordCells(row.recordBefore, fields);
    AddRecordCells(row.recordAfter, fields);
    fields.insert(fields.end(), {row.detail.value_or(""), row.result.value_or(""), row.cause.value_or("")});
    lines.push_back(std::move(fields));
  }
  std::string out;
  for (const std::vector<std::string>& fields : lines) {
    // The comma goes before each field but the first, and the header passes through the same
    // quoting as the data.
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + CsvField(fields[i]);
    out += "\n";
  }
  return out;
}

}  // namespace velkorctl
