// SPDX-License-Identifier: Apache-2.0
#include "fleet/roster.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "base/utf8.h"

namespace velkor::fleet {
namespace {

// Reads a roster in one pass: ParseRoster cuts the bytes into lines, ReadHeader turns the first
// into column positions, and SplitFields and ReadRow turn each later line that is not blank into
// an entry. The steps append what they find to one shared list of problems, and ReadHeader and
// ReadRow compare its size before and after to learn whether their own line passed. RowChecks
// lives across the rows, so that a value can be compared with those before it. A single problem
// empties the entries at the end, so a caller gets the whole roster or none of it.
struct Field {
  std::string text;
  int column = 0;  // byte column of the field's first byte
};

// When problem is set, fields holds only what was completed before it, so callers look at problem
// first.
struct SplitLine {
  std::vector<Field> fields;
  std::optional<RosterProblem> problem;
};

// Splits one line (without its line end) into fields.
SplitLine SplitFields(std::string_view line, int lineNumber) {
  // There is one field more than there are separating commas: an empty line gives one empty field,
  // and "a," gives "a" and an empty one.
  SplitLine result;
  size_t pos = 0;
  while (true) {
    Field field;
    // Columns count the line's raw bytes, quotes included: in "a""b",c the first field reads a"b,
    // and c stands at column 8.
    field.column = static_cast<int>(pos) + 1;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      bool closed = false;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          // The doubled quote has to be tried before the closing one, or "a""b" would end after a
          // and its second half would be refused as stray text.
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
      // Only a comma or the line's end may follow the closing quote. Even a space is refused: "a"
      // ,b is reported at column 4.
      if (pos < line.size() && line[pos] != ',') {
        result.problem = RosterProblem{lineNumber, static_cast<int>(pos) + 1, "unexpected text after a quoted field"};
        return result;
      }
    } else {
      while (pos < line.size() && line[pos] != ',') {
        // Spaces belong to an unquoted field, so a space before an opening quote makes the field
        // unquoted and brings its quote here.
        if (line[pos] == '"') {
          result.problem = RosterProblem{lineNumber, static_cast<int>(pos) + 1,
                                         "a quote inside an unquoted field (quote the whole field)"};
          return result;
        }
        field.text.push_back(line[pos++]);
      }
    }
    result.fields.push_back(std::move(field));
    // The end is tested before the comma is skipped, so a comma that ends the line goes round once
    // more and gives the empty last field.
    if (pos >= line.size()) return result;
    ++pos;  // the comma
  }
}

// The byte offset of the first byte that is not valid UTF-8, if any.
std::optional<size_t> FirstInvalidUtf8(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // DecodeUtf8At sets this, and it tells the two cases below apart: U+FFFD written in the text
    // takes three bytes in UTF-8.
    size_t length = 0;
    char32_t c = DecodeUtf8At(text, pos, length);
    // A replacement character written as such is valid; a decoding failure
    // consumes one byte.
    if (c == kReplacementCharacter && length == 1) return pos;
    pos += length;
  }
  return std::nullopt;
}

// Every column a header may name. The serial columns name the row's
// recorder; the others are the record's user fields.
enum class Column { kSerial, kAdbSerial, kRecordSerial, kUserNo, kUserName, kUnitNo, kUnitName };
// The enum's values index kColumnNames and Header::position, so the enum, this count and the names
// change together and keep one order. A name left out would be a null pointer that ColumnNamed
// compares with.
constexpr size_t kColumnCount = 7;
constexpr const char* kColumnNames[kColumnCount] = {"serial",    "adb_serial", "record_serial", "user_no",
                                                    "user_name", "unit_no",    "unit_name"};
// A column added here becomes required in every header. Its name must also be that of a record
// field, because RecordFieldOf finds the field by name.
constexpr Column kUserColumns[] = {Column::kUserNo, Column::kUserName, Column::kUnitNo, Column::kUnitName};

const char* NameOf(Column column) { return kColumnNames[static_cast<size_t>(column)]; }

// The match is exact in case and spacing: "User_No" and " user_no" are both unknown.
std::optional<Column> ColumnNamed(const std::string& name) {
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (name == kColumnNames[i]) return static_cast<Column>(i);
  }
  return std::nullopt;
}

std::string KnownColumns() {
  std::string known = "the columns are";
  for (size_t i = 0; i < kColumnCount; ++i) known += std::string(i == 0 ? " " : ", ") + kColumnNames[i];
  return known;
}

// The record's field a user column fills, with its limit.
const RecordField& RecordFieldOf(Column column) {
  for (const RecordField& field : RecordFields()) {
    if (std::string_view(field.name) == NameOf(column)) return field;
  }
  return RecordFields().front();  // unreachable: every user column is a record field
}

// Where each column stands in a row, from the header.
struct Header {
  // Zero-based field indexes, empty for a column the header lacks. With "unit_no,serial,..." the
  // entry for kSerial is 1.
  std::array<std::optional<size_t>, kColumnCount> position;
  size_t width = 0;  // fields per row
  bool Has(Column column) const { return position[static_cast<size_t>(column)].has_value(); }
  // Needs Has(column) and a row at least width fields long, as neither is checked here. ReadRow
  // compares the field count before its first call.
  const Field& Of(Column column, const std::vector<Field>& fields) const {
    return fields[*position[static_cast<size_t>(column)]];
  }
};

// Reported with column 0, because a missing column has no place in the line.
void AddMissing(Column column, const Header& header, int lineNumber, std::vector<RosterProblem>& problems) {
  if (!header.Has(column)) problems.push_back({lineNumber, 0, std::string("missing column ") + NameOf(column)});
}

// The serial columns a header may hold: `serial` alone, or adb_serial and
// record_serial, either or both.
void CheckSerialColumns(const Header& header, const std::vector<Field>& fields, int lineNumber,
                        std::vector<RosterProblem>& problems) {
  if (!header.Has(Column::kSerial) && !header.Has(Column::kAdbSerial) && !header.Has(Column::kRecordSerial)) {
    problems.push_back(
        {lineNumber, 0, "missing column serial (or adb_serial, record_serial): nothing names the recorders"});
    return;
  }
  if (!header.Has(Column::kSerial)) return;
  // Each column beside serial is its own problem, so a header with all three serial columns gets
  // two.
  for (Column other : {Column::kAdbSerial, Column::kRecordSerial}) {
    if (!header.Has(other)) continue;
    problems.push_back({lineNumber, header.Of(other, fields).column,
                        std::string("column ") + NameOf(other) +
                            " beside serial: serial names the recorder by either serial; use adb_serial with "
                            "record_serial instead"});
  }
}

// Reads the header; nullopt (with the problems added) when it cannot be used.
std::optional<Header> ReadHeader(std::string_view line, int lineNumber, std::vector<RosterProblem>& problems) {
  SplitLine split = SplitFields(line, lineNumber);
  if (split.problem) {
    problems.push_back(*split.problem);
    return std::nullopt;
  }
  const std::vector<Field>& fields = split.fields;
  // One known name is enough to take the line for a header. A data row such as "r1,17,Ann,3,North"
  // thus gives one missing header instead of five unknown columns.
  bool anyKnown = std::any_of(fields.begin(), fields.end(), [](const Field& f) { return ColumnNamed(f.text); });
  if (!anyKnown) {
    // A first row of data, not a header with a stray column.
    problems.push_back(
        {lineNumber, 1,
         std::string("missing header: the first line names the columns, such as \"") + kRosterHeader + "\""});
    return std::nullopt;
  }
  size_t before = problems.size();
  Header header;
  header.width = fields.size();
  for (size_t i = 0; i < fields.size(); ++i) {
    std::optional<Column> column = ColumnNamed(fields[i].text);
    if (!column) {
      problems.push_back(
          {lineNumber, fields[i].column, "unknown column " + fields[i].text + " (" + KnownColumns() + ")"});
      continue;
    }
    std::optional<size_t>& position = header.position[static_cast<size_t>(*column)];
    // The first position stays. In "serial,user_no,serial" the repeat is reported at column 16,
    // with the first at column 1.
    if (position) {
      problems.push_back({lineNumber, fields[i].column,
                          "repeated column " + fields[i].text + " (first at column " +
                              std::to_string(fields[*position].column) + ")"});
      continue;
    }
    position = i;
  }
  // These checks run even after an unknown or repeated column, so one reading shows all of the
  // header's problems. A misspelt user_no is reported twice, as an unknown column and as a missing
  // one.
  CheckSerialColumns(header, fields, lineNumber, problems);
  for (Column column : kUserColumns) AddMissing(column, header, lineNumber, problems);
  if (problems.size() != before) return std::nullopt;
  return header;
}

// A text that is valid UTF-8 without a zero byte.
bool CheckText(const char* name, const Field& field, int lineNumber, std::vector<RosterProblem>& problems) {
  if (auto bad = FirstInvalidUtf8(field.text)) {
    problems.push_back({lineNumber, field.column + static_cast<int>(*bad), std::string(name) + " is not valid UTF-8"});
    return false;
  }
  // A zero byte is valid UTF-8, so the check above lets it through.
  if (auto zero = field.text.find('\0'); zero != std::string::npos) {
    problems.push_back({lineNumber, field.column + static_cast<int>(zero), std::string(name) + " holds a zero byte"});
    return false;
  }
  return true;
}

// A text the record holds: valid, and within the record's field.
void CheckRecordText(const char* name, size_t limit, const Field& field, int lineNumber,
                     std::vector<RosterProblem>& problems) {
  if (!CheckText(name, field, lineNumber, problems)) return;
  // The limit counts bytes, not characters: "Müller" has six letters but takes 7 bytes. A text of
  // exactly the limit passes.
  if (field.text.size() > limit) {
    problems.push_back({lineNumber, field.column,
                        std::string(name) + " is " + std::to_string(field.text.size()) +
                            " bytes, longer than its limit of " + std::to_string(limit) + " bytes"});
  }
}

// A serial column's value: valid and not empty (a recorder has no empty
// serial); record_serial is also held to the record's limit.
void CheckSerialText(Column column, const Field& field, int lineNumber, std::vector<RosterProblem>& problems) {
  if (field.text.empty()) {
    problems.push_back({lineNumber, field.column, std::string("empty ") + NameOf(column)});
  } else if (column == Column::kRecordSerial) {
    CheckRecordText(NameOf(column), kSerialLimit, field, lineNumber, problems);
  } else {
    // No length is checked for serial or adb_serial. NameRecorder takes a serial over the record's
    // limit for an adb serial, which is never written to the record.
    CheckText(NameOf(column), field, lineNumber, problems);
  }
}

// The values a column must not repeat, with the line each was first on.
class UniqueValues {
 public:
  void Check(const char* name, const Field& field, int lineNumber, std::vector<RosterProblem>& problems) {
    if (field.text.empty()) return;  // reported as empty
    auto [it, inserted] = lines_.emplace(field.text, lineNumber);
    if (inserted) return;
    problems.push_back({lineNumber, field.column,
                        std::string("duplicate ") + name + " \"" + field.text + "\" (first on line " +
                            std::to_string(it->second) + ")"});
  }

 private:
  std::map<std::string, int> lines_;
};

// How the row names its recorder and which serial it writes, per the table
// in roster.h.
void NameRecorder(const Header& header, const std::vector<Field>& fields, RosterEntry& entry) {
  if (header.Has(Column::kSerial)) {
    entry.name = header.Of(Column::kSerial, fields).text;
    // The value's length decides: "emulator-5554" has 13 bytes, over the limit of 7, so it can
    // only name the recorder through adb and the held serial is kept. A value of 7 bytes or fewer
    // may match either serial and is also written.
    bool couldBeRecordSerial = entry.name.size() <= kSerialLimit;
    entry.namedBy = couldBeRecordSerial ? NamedBy::kEitherSerial : NamedBy::kAdbSerial;
    entry.keepsSerial = !couldBeRecordSerial;
    if (couldBeRecordSerial) entry.record.serial = entry.name;
    return;
  }
  if (header.Has(Column::kAdbSerial)) {
    entry.name = header.Of(Column::kAdbSerial, fields).text;
    entry.namedBy = NamedBy::kAdbSerial;
  } else {
    entry.name = header.Of(Column::kRecordSerial, fields).text;
    entry.namedBy = NamedBy::kRecordSerial;
  }
  // Reached only without a serial column. A record_serial is written whether it names the row or
  // stands beside adb_serial; with adb_serial alone the row has no serial to write.
  entry.keepsSerial = !header.Has(Column::kRecordSerial);
  if (!entry.keepsSerial) entry.record.serial = header.Of(Column::kRecordSerial, fields).text;
}

// The uniqueness every roster keeps: one row per recorder, one recorder per
// record serial.
struct RowChecks {
  UniqueValues names;
  // Used only when adb_serial names the rows. When record_serial does the naming, names already
  // covers it.
  UniqueValues recordSerials;
};

std::optional<RosterEntry> ReadRow(const Header& header, const std::vector<Field>& fields, int lineNumber,
                                   RowChecks& checks, std::vector<RosterProblem>& problems) {
  // Must come first: the code below looks fields up by the header's positions, and a short row
  // would be read past its end.
  if (fields.size() != header.width) {
    problems.push_back(
        {lineNumber, 1,
         "expected " + std::to_string(header.width) + " fields, found " + std::to_string(fields.size())});
    return std::nullopt;
  }
  // The list may already hold problems of earlier rows, so its growth, not its being empty, tells
  // whether this row passed.
  size_t before = problems.size();
  RosterEntry entry;
  entry.line = lineNumber;
  for (Column column : kUserColumns) {
    const RecordField& recordField = RecordFieldOf(column);
    const Field& field = header.Of(column, fields);
    CheckRecordText(recordField.name, recordField.limit, field, lineNumber, problems);
    // The text is stored even when its check failed; the entry is then dropped below.
    entry.record.*recordField.member = field.text;
  }
  for (Column column : {Column::kSerial, Column::kAdbSerial, Column::kRecordSerial}) {
    if (!header.Has(column)) continue;
    CheckSerialText(column, header.Of(column, fields), lineNumber, problems);
  }
  // This order must match the choice in NameRecorder, or uniqueness would be checked on a value
  // other than the one that names the row.
  Column naming = header.Has(Column::kSerial)      ? Column::kSerial
                  : header.Has(Column::kAdbSerial) ? Column::kAdbSerial
                                                   : Column::kRecordSerial;
  // A row refused for another reason still leaves its values here, so a later row that repeats
  // them is reported in the same reading.
  checks.names.Check(NameOf(naming), header.Of(naming, fields), lineNumber, problems);
  if (naming == Column::kAdbSerial && header.Has(Column::kRecordSerial)) {
    checks.recordSerials.Check(NameOf(Column::kRecordSerial), header.Of(Column::kRecordSerial, fields), lineNumber,
                               problems);
  }
  if (problems.size() != before) return std::nullopt;
  NameRecorder(header, fields, entry);
  return entry;
}

// A carriage return left in place would become part of the last field, and a header's "unit_name"
// would then be an unknown column.
std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Only spaces and tabs count. A line of bare commas is a row of empty fields and is checked as
// one.
bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

Roster ParseRoster(std::string_view bytes) {
  Roster roster;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in, the mark would become part of the first column's name. For input shorter than the
  // mark, substr gives what there is and the comparison fails.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());

  std::optional<Header> header;
  RowChecks checks;
  int lineNumber = 0;
  size_t start = 0;
  // Lines are cut before quotes are looked at, so a quoted field cannot span lines. A line feed at
  // the very end starts no further line.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = WithoutCarriageReturn(bytes.substr(start, end - start));
    start = end + 1;
    // Blank lines are counted too, which keeps the reported numbers those of the file.
    ++lineNumber;

    if (lineNumber == 1) {
      header = ReadHeader(line, lineNumber, roster.problems);
      if (!header) return roster;  // without the header the columns mean nothing
      continue;
    }
    if (Blank(line)) continue;

    SplitLine split = SplitFields(line, lineNumber);
    if (split.problem) {
      roster.problems.push_back(*split.problem);
      continue;
    }
    if (auto entry = ReadRow(*header, split.fields, lineNumber, checks, roster.problems)) {
      roster.entries.push_back(std::move(*entry));
    }
  }
  // True for input with no bytes, or with nothing but the byte order mark.
  if (lineNumber == 0) {
    roster.problems.push_back(
        {1, 0,
         std::string("missing header: the file is empty; the first line names the columns, such as \"") +
             kRosterHeader + "\""});
  } else if (roster.entries.empty() && roster.problems.empty()) {
    roster.problems.push_back({lineNumber, 0, "no recorders: the roster has only its header"});
  }
  // Good rows read beside bad ones are dropped, so a caller that looks only at entries cannot
  // write part of a roster.
  if (!roster.problems.empty()) roster.entries.clear();
  return roster;
}

// Only the serial can come from held. An empty user or unit field in the row passes the checks and
// is written as empty, not filled from held.
Record WrittenRecord(const RosterEntry& entry, const Record& held) {
  Record written = entry.record;
  if (entry.keepsSerial) written.serial = held.serial;
  return written;
}

// Gives "roster.csv:3:8: ..." for a problem at a column and "roster.csv:3: ..." for one of the
// whole line.
std::string DescribeProblem(const std::string& fileName, const RosterProblem& problem) {
  std::string where = fileName + ":" + std::to_string(problem.line);
  if (problem.column > 0) where += ":" + std::to_string(problem.column);
  return where + ": " + problem.what;
}

}  // namespace velkor::fleet
