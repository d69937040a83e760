// SPDX-License-Identifier: Apache-2.0
#include "report_format.h"

#include <json/writer.h>

#include <algorithm>

#include "base/utf8.h"
#include "cause_texts.h"

namespace velkorctl {

using velkor::fleet::AuditRow;
using velkor::fleet::RecorderReport;

namespace {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

std::string CellText(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isNull()) return "";
  return CompactJson(value);
}

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Lays out rows of cells under a header, two blanks between columns.
std::string Layout(const std::vector<std::vector<std::string>>& rows) {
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
      if (i + 1 < row.size()) line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

Json::Value OptionalText(const std::optional<std::string>& text) { return text ? Json::Value(*text) : Json::Value(); }

Json::Value RecordValue(const std::optional<std::string>& json) {
  if (!json) return Json::Value();
  if (auto record = velkor::fleet::RecordFromJson(*json)) {
    Json::Value object(Json::objectValue);
    for (const velkor::RecordField& field : velkor::RecordFields()) object[field.name] = (*record).*field.member;
    return object;
  }
  return Json::Value(*json);
}

// A failed row's result in the cause table's words; a row an older
// velkorctl wrote has no cause, only its message.
std::string ResultText(const AuditRow& row) {
  std::optional<velkor::Cause> cause = row.cause ? CauseNamed(*row.cause) : std::nullopt;
  if (!cause || *cause == velkor::Cause::kOk) return row.result.value_or("");
  return FailureText(velkor::Status::Failure(*cause, row.result.value_or("")));
}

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
  for (const auto& [name, value] : report.values) values[name] = value;
  object["values"] = values;
  return CompactJson(object);
}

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
      row.push_back(found == report.values.end() ? "-" : CellText(found->second));
    }
    if (anyFailed) row.push_back(FailureText(report.status));
    rows.push_back(row);
  }
  return Layout(rows);
}

std::string HistoryTable(const std::vector<AuditRow>& rows) {
  std::vector<std::vector<std::string>> cells = {{"ID", "TIME", "USER", "SERIAL", "OPERATION", "STATE", "RESULT"}};
  for (const AuditRow& row : rows) {
    cells.push_back(
        {std::to_string(row.id), row.time, row.hostUser, row.serial, row.operation, row.state, ResultText(row)});
  }
  return Layout(cells);
}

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
    object["detail"] = OptionalText(row.detail);
    object["result"] = OptionalText(row.result);
    object["cause"] = OptionalText(row.cause);
    out += CompactJson(object) + "\n";
  }
  return out;
}

std::string HistoryCsv(const std::vector<AuditRow>& rows) {
  std::string out =
      "id,started_id,time,host_user,serial,operation,state,record_before,record_after,detail,result,cause\n";
  for (const AuditRow& row : rows) {
    std::vector<std::string> fields = {std::to_string(row.id),
                                       row.startedId ? std::to_string(*row.startedId) : "",
                                       row.time,
                                       row.hostUser,
                                       row.serial,
                                       row.operation,
                                       row.state,
                                       row.recordBefore.value_or(""),
                                       row.recordAfter.value_or(""),
                                       row.detail.value_or(""),
                                       row.result.value_or(""),
                                       row.cause.value_or("")};
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + CsvField(fields[i]);
    out += "\n";
  }
  return out;
}

}  // namespace velkorctl
