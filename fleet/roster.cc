// SPDX-License-Identifier: Apache-2.0
#include "fleet/roster.h"

#include <map>
#include <optional>

#include "base/utf8.h"

namespace velkor::fleet {
namespace {

struct Field {
  std::string text;
  int column = 0;  // byte column of the field's first byte
};

struct SplitLine {
  std::vector<Field> fields;
  std::optional<RosterProblem> problem;
};

// Splits one line (without its line end) into fields.
SplitLine SplitFields(std::string_view line, int lineNumber) {
  SplitLine result;
  size_t pos = 0;
  while (true) {
    Field field;
    field.column = static_cast<int>(pos) + 1;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      bool closed = false;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            field.text.push_back('"');
            pos += 2;
            continue;
          }
          closed = true;
          ++pos;
          break;
        }
        field.text.push_back(line[pos++]);
      }
      if (!closed) {
        result.problem = RosterProblem{lineNumber, field.column, "a quoted field is not closed on its line"};
        return result;
      }
      if (pos < line.size() && line[pos] != ',') {
        result.problem = RosterProblem{lineNumber, static_cast<int>(pos) + 1, "unexpected text after a quoted field"};
        return result;
      }
    } else {
      while (pos < line.size() && line[pos] != ',') {
        if (line[pos] == '"') {
          result.problem = RosterProblem{lineNumber, static_cast<int>(pos) + 1,
                                         "a quote inside an unquoted field (quote the whole field)"};
          return result;
        }
        field.text.push_back(line[pos++]);
      }
    }
    result.fields.push_back(std::move(field));
    if (pos >= line.size()) return result;
    ++pos;  // the comma
  }
}

// The byte offset of the first byte that is not valid UTF-8, if any.
std::optional<size_t> FirstInvalidUtf8(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length = 0;
    char32_t c = DecodeUtf8At(text, pos, length);
    // A replacement character written as such is valid; a decoding failure
    // consumes one byte.
    if (c == kReplacementCharacter && length == 1) return pos;
    pos += length;
  }
  return std::nullopt;
}

void CheckField(const RecordField& recordField, const Field& field, int lineNumber,
                std::vector<RosterProblem>& problems) {
  if (auto bad = FirstInvalidUtf8(field.text)) {
    problems.push_back(
        {lineNumber, field.column + static_cast<int>(*bad), std::string(recordField.name) + " is not valid UTF-8"});
    return;
  }
  if (auto zero = field.text.find('\0'); zero != std::string::npos) {
    problems.push_back(
        {lineNumber, field.column + static_cast<int>(zero), std::string(recordField.name) + " holds a zero byte"});
    return;
  }
  if (field.text.size() > recordField.limit) {
    problems.push_back({lineNumber, field.column,
                        std::string(recordField.name) + " is " + std::to_string(field.text.size()) +
                            " bytes, longer than its limit of " + std::to_string(recordField.limit) + " bytes"});
  }
}

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

Roster ParseRoster(std::string_view bytes) {
  Roster roster;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());

  std::map<std::string, int> serialLines;
  bool headerSeen = false;
  int lineNumber = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = WithoutCarriageReturn(bytes.substr(start, end - start));
    start = end + 1;
    ++lineNumber;

    if (!headerSeen) {
      headerSeen = true;
      if (line != kRosterHeader) {
        roster.problems.push_back(
            {lineNumber, 1, std::string("missing header: the first line must be \"") + kRosterHeader + "\""});
        return roster;  // without the header the columns mean nothing
      }
      continue;
    }
    if (Blank(line)) continue;

    SplitLine split = SplitFields(line, lineNumber);
    if (split.problem) {
      roster.problems.push_back(*split.problem);
      continue;
    }
    const auto& recordFields = RecordFields();
    if (split.fields.size() != recordFields.size()) {
      roster.problems.push_back({lineNumber, 1,
                                 "expected " + std::to_string(recordFields.size()) + " fields, found " +
                                     std::to_string(split.fields.size())});
      continue;
    }
    RosterEntry entry;
    entry.line = lineNumber;
    size_t problemsBefore = roster.problems.size();
    for (size_t i = 0; i < recordFields.size(); ++i) {
      CheckField(recordFields[i], split.fields[i], lineNumber, roster.problems);
      entry.record.*recordFields[i].member = split.fields[i].text;
    }
    const Field& serial = split.fields[0];
    if (serial.text.empty()) {
      roster.problems.push_back({lineNumber, serial.column, "empty serial"});
    } else if (auto [it, inserted] = serialLines.emplace(serial.text, lineNumber); !inserted) {
      roster.problems.push_back(
          {lineNumber, serial.column,
           "duplicate serial \"" + serial.text + "\" (first on line " + std::to_string(it->second) + ")"});
    }
    if (roster.problems.size() == problemsBefore) roster.entries.push_back(std::move(entry));
  }
  if (!headerSeen) {
    roster.problems.push_back(
        {1, 0, std::string("missing header: the file is empty; the first line must be \"") + kRosterHeader + "\""});
  } else if (roster.entries.empty() && roster.problems.empty()) {
    roster.problems.push_back({lineNumber, 0, "no recorders: the roster has only its header"});
  }
  if (!roster.problems.empty()) roster.entries.clear();
  return roster;
}

std::string DescribeProblem(const std::string& fileName, const RosterProblem& problem) {
  std::string where = fileName + ":" + std::to_string(problem.line);
  if (problem.column > 0) where += ":" + std::to_string(problem.column);
  return where + ": " + problem.what;
}

}  // namespace velkor::fleet
