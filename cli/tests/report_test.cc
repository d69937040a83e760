// SPDX-License-Identifier: Apache-2.0
// How reports and the history are shown: JSON lines with the cause's name
// and the message as fields, a table lined up by display width with
// failures in the cause table's words, the history's table of changes in
// local time, its JSON and CSV holding the same fields, local time read and
// written, the progress line.
#include "report_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <sstream>

#include "local_time.h"
#include "progress_line.h"
#include "test_env.h"

namespace velkorctl {
namespace {

using velkor::Cause;
using velkor::Record;
using velkor::Status;
using velkor::fleet::AuditRow;
using velkor::fleet::ProgressCounts;
using velkor::fleet::RecorderReport;
using velkor::fleet::RecordJson;

// A failed report gets a status and no values. That lets the tests below see how missing values
// are shown beside present ones.
RecorderReport Sample(const std::string& serial, bool ok, const std::string& name) {
  RecorderReport report;
  report.serial = serial;
  report.operation = "info";
  if (ok) {
    // The order of these two calls matters to the table, whose columns follow it; in JSON the
    // names are sorted and battery comes first.
    report.Set("user_name", name);
    report.Set("battery", 87);
  } else {
    report.status = Status::Failure(Cause::kWrongPassword, "login refused");
  }
  return report;
}

// The text is compared whole, so the sorted order of the keys is part of what is checked. Cause
// and error are null on success rather than left out, and values is an empty object on failure, so
// a reader finds the same fields in both.
TEST(ReportTest, JsonLineHoldsSerialOperationOkCauseErrorAndValues) {
  EXPECT_EQ(ReportJson(Sample("emulator-5554", true, "张三")),
            "{\"cause\":null,\"error\":null,\"ok\":true,\"operation\":\"info\",\"serial\":\"emulator-5554\","
            "\"values\":{\"battery\":87,\"user_name\":\"张三\"}}");
  EXPECT_EQ(ReportJson(Sample("b", false, "")),
            "{\"cause\":\"wrong password\",\"error\":\"login refused\",\"ok\":false,\"operation\":\"info\","
            "\"serial\":\"b\",\"values\":{}}");
}

TEST(ReportTest, TableLinesUpWideCharacters) {
  std::string table =
      ReportTable({Sample("emulator-5554", true, "张三"), Sample("b", true, "Li"), Sample("c", false, "")});
  // USER_NAME is nine cells wide with a gap of two. 张三 fills four cells and so gets seven spaces,
  // Li fills two and gets nine. A value the report lacks is "-", while an empty ERROR leaves no
  // spaces at the line's end.
  EXPECT_EQ(table,
            "SERIAL         RESULT  USER_NAME  BATTERY  ERROR\n"
            "emulator-5554  ok      张三       87\n"
            "b              ok      Li         87\n"
            "c              failed  -          -        wrong password: login refused\n");
}

// Width is neither bytes nor characters: 张三 is six bytes in UTF-8 and two characters, but four
// cells.
TEST(ReportTest, DisplayWidthCountsEastAsianCharactersTwice) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("张三"), 4u);
  EXPECT_EQ(DisplayWidth("ａ"), 2u);  // full-width a
  EXPECT_EQ(DisplayWidth("é"), 1u);
}

// The two records differ in all five fields, so a column filled from the wrong one is noticed.
// Their serials also differ from the adb serials in the rows: SERIAL shows the latter, RECORD the
// former.
const Record kBefore{"1234567", "000001", "旧用户", "310000000001", "旧单位"};
const Record kAfter{"A000001", "000101", "张三", "310000000002", "城东分局"};

// An end row carries the id of its started row in startedId; a started row has none. The records,
// detail, result and cause stay unset for the caller to fill in.
AuditRow Row(std::int64_t id, std::optional<std::int64_t> startedId, const std::string& time, const std::string& serial,
             const std::string& operation, const std::string& state) {
  AuditRow row;
  row.id = id;
  row.startedId = startedId;
  row.time = time;
  row.hostUser = "ann";
  row.serial = serial;
  row.operation = operation;
  row.state = state;
  return row;
}

// A history of every kind of change, as the audit gives it.
std::vector<AuditRow> SampleHistory() {
  std::vector<AuditRow> rows;
  // An assign, done: the record after names the person.
  rows.push_back(Row(1, std::nullopt, "2026-01-31T09:26:10.900Z", "emulator-5554", "assign", "started"));
  rows.back().recordBefore = RecordJson(kBefore);
  // The started row of an assign holds the record about to be written as its detail; what the
  // recorder then held stands in the end row's recordAfter.
  rows.back().detail = RecordJson(kAfter);
  rows.push_back(Row(2, 1, "2026-01-31T09:26:11.123Z", "emulator-5554", "assign", "done"));
  rows.back().recordAfter = RecordJson(kAfter);
  // A clock set cut short: no end, no record.
  rows.push_back(Row(3, std::nullopt, "2026-01-31T16:00:00.000Z", "emulator-5556", "sync-time", "started"));
  rows.back().detail = "host time 2026-01-31T16:00:00Z";
  // An assign that failed before its read-back, written before rows kept
  // milliseconds and causes: the person is the one before.
  rows.push_back(Row(4, std::nullopt, "2025-12-31T23:59:59Z", "R1", "assign", "started"));
  rows.back().recordBefore = RecordJson(kBefore);
  rows.push_back(Row(5, 4, "2026-01-01T00:00:00Z", "R1", "assign", "failed"));
  rows.back().result = "refused";
  // A failure with its cause, whose start a query left out.
  rows.push_back(Row(7, 6, "2026-02-01T00:00:00.000Z", "emulator-5558", "send", "failed"));
  rows.back().result = "no reply within 5 s";
  rows.back().cause = "no reply";
  rows.back().detail = "method SetTime";
  return rows;
}

// Six rows make four lines, because an end row joins the start it names. The time shown is the
// end's where there is one: R1 starts at 23:59:59Z and ends at 00:00:00Z, which is 08:00:00 at
// +08:00. The record is the one after, else the one before, else "-". A row with a cause puts the
// cause's words before the result; R1's has none and shows the result alone.
TEST(HistoryTableTest, OneLinePerChangeInLocalTimeWithThePersonAfterIt) {
  EXPECT_EQ(
      HistoryTable(SampleHistory(), FixedZoneOffset(8 * 60)),
      "TIME                        SERIAL         RECORD   OPERATION  RESULT                                        "
      "           USER_NO  USER_NAME  UNIT\n"
      "2026-01-31 17:26:11 +08:00  emulator-5554  A000001  assign     done                                          "
      "           000101   张三       城东分局\n"
      "2026-02-01 00:00:00 +08:00  emulator-5556  -        sync-time  started without end                           "
      "           -        -          -\n"
      "2026-01-01 08:00:00 +08:00  R1             1234567  assign     failed: refused                               "
      "           000001   旧用户     旧单位\n"
      "2026-02-01 08:00:00 +08:00  emulator-5558  -        send       failed: no reply from the recorder: no reply w"
      "ithin 5 s  -        -          -\n");
}

TEST(HistoryTableTest, TimesAreShownInTheZoneGivenAndUnreadableTimesAsStored) {
  // The milliseconds are cut, not rounded: 11.999 is still second 11. At 3 h 30 min behind UTC,
  // 09:26 becomes 05:56.
  std::vector<AuditRow> rows = {Row(1, std::nullopt, "2026-01-31T09:26:11.999Z", "a", "udisk", "started"),
                                Row(2, std::nullopt, "yesterday", "b", "udisk", "started")};
  std::string table = HistoryTable(rows, FixedZoneOffset(-(3 * 60 + 30)));
  EXPECT_THAT(table, ::testing::HasSubstr("\n2026-01-31 05:56:11 -03:30  a "));
  // Text that cannot be read as a time is still padded to the column's width, so the serials stay
  // in line.
  EXPECT_THAT(table, ::testing::HasSubstr("\nyesterday                   b "));
  EXPECT_EQ(HistoryTable({}, FixedZoneOffset(0)),
            "TIME  SERIAL  RECORD  OPERATION  RESULT  USER_NO  USER_NAME  UNIT\n");
}

// Splits CSV text into rows of fields, undoing the quoting.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Begins with one empty row, so that rows.back() exists for the first field.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one quote character and a single one ends the quoting:
      // "a""b" reads as a"b. The second of the pair is skipped, or it would be taken for the end.
      // Commas and line ends in quotes are plain text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      rows.back().push_back(field);
      field.clear();
      // A line end opens the next row at once, so after the last line an empty row is left over. A
      // text without a final line end would lose its last row here, and the count of rows in the
      // test would show it.
      if (c == '\n') rows.emplace_back();
    } else {
      field += c;
    }
  }
  rows.pop_back();  // after the last line end
  return rows;
}

// A JSON value as its CSV cell: text as it is, null as nothing.
std::string CellOf(const Json::Value& value) {
  if (value.isNull()) return "";
  if (value.isString()) return value.asString();
  if (value.isIntegral()) return std::to_string(value.asInt64());
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

TEST(HistoryExportTest, JsonAndCsvHoldTheSameFieldsRecordsAndDetailAsObjects) {
  std::vector<AuditRow> rows = SampleHistory();
  std::vector<Json::Value> lines;
  std::istringstream json(HistoryJsonLines(rows));
  for (std::string line; std::getline(json, line);) {
    lines.emplace_back();
    // Parsing line by line shows that each line is a whole JSON value by itself.
    ASSERT_TRUE(Json::Reader().parse(line, lines.back())) << line;
  }
  std::vector<std::vector<std::string>> csv = ReadCsv(HistoryCsv(rows));
  ASSERT_EQ(lines.size(), rows.size());
  // One more than the rows, for the header.
  ASSERT_EQ(csv.size(), rows.size() + 1);

  // The shapes: records and assign's detail are objects, a sentence is text.
  EXPECT_TRUE(lines[0]["record_before"].isObject());
  EXPECT_EQ(lines[0]["record_before"]["user_name"].asString(), "旧用户");
  EXPECT_TRUE(lines[0]["detail"].isObject());
  EXPECT_EQ(lines[0]["detail"]["user_name"].asString(), "张三");
  EXPECT_TRUE(lines[0]["record_after"].isNull());
  EXPECT_EQ(lines[2]["detail"].asString(), "host time 2026-01-31T16:00:00Z");
  EXPECT_EQ(lines[1]["time"].asString(), "2026-01-31T09:26:11.123Z");
  // The last row's start is not among the rows, but its id is still given.
  EXPECT_EQ(lines[5]["started_id"].asInt64(), 6);
  EXPECT_EQ(lines[5]["cause"].asString(), "no reply");

  // The same fields: every CSV column is a JSON field, a record's column
  // one of the record object's members.
  const std::vector<std::string>& header = csv[0];
  // Seven plain columns, the fields of the record before and after, then three plain columns; the
  // first record column is thus at index 7.
  EXPECT_EQ(header.size(), 7u + 2 * velkor::RecordFields().size() + 3);
  EXPECT_EQ(header[7], "record_before.serial");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(csv[r + 1].size(), header.size()) << r;
    std::size_t fieldsSeen = 0;
    for (std::size_t c = 0; c < header.size(); ++c) {
      std::size_t dot = header[c].find('.');
      // A dotted heading is a path: "record_before.serial" is the member serial of the object
      // record_before. Where the record is null its members are null too, and the cells must be
      // empty.
      const Json::Value& value = dot == std::string::npos
                                     ? lines[r][header[c]]
                                     : lines[r][header[c].substr(0, dot)][header[c].substr(dot + 1)];
      EXPECT_EQ(csv[r + 1][c], CellOf(value)) << "row " << r << ", " << header[c];
      if (dot == std::string::npos) ++fieldsSeen;
    }
    // Dotted columns were not counted, so the two record objects are added: 10 plain columns and 2
    // records make 12 JSON fields. A JSON field without a column would make the right side larger.
    EXPECT_EQ(fieldsSeen + 2, lines[r].size()) << "the two records aside, each JSON field has its column";
  }
}

// The result has both a comma and quotes, so it is put in quotes and its own are doubled. The
// cause has neither and stays bare.
TEST(HistoryExportTest, CsvQuotesWhatNeedsIt) {
  AuditRow row = Row(2, 1, "2026-01-31T09:26:11.000Z", "emulator-5554", "assign", "failed");
  row.result = "user_name reads back as \"x\", not \"y\"";
  row.cause = "refused by the recorder";
  std::string csv = HistoryCsv({row});
  EXPECT_THAT(csv,
              ::testing::HasSubstr(",\"user_name reads back as \"\"x\"\", not \"\"y\"\"\",refused by the recorder\n"));
}

TEST(LocalTimeTest, TextOfAMomentInAZone) {
  const std::int64_t moment = 1769851571123;  // 2026-01-31T09:26:11.123Z
  // Offsets are minutes east of UTC. For -570 both parts come from the size of the offset, giving
  // -09:30, and the local date falls back to the day before. 345 is an offset that is not a whole
  // or half hour.
  struct Case {
    int offset;
    const char* text;
  } cases[] = {
      {480, "2026-01-31 17:26:11 +08:00"},
      {0, "2026-01-31 09:26:11 +00:00"},
      {-570, "2026-01-30 23:56:11 -09:30"},
      {345, "2026-01-31 15:11:11 +05:45"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalTimeText(moment, FixedZoneOffset(c.offset)), c.text) << c.offset;
}

// A period runs from the start of the day, minute or second named to the start of the next one. At
// +08:00 local midnight is 16:00Z on the day before, hence jan31 - 8 * hour, and 17:26 is 09:26Z.
TEST(LocalTimeTest, PeriodsTheThreeFormsName) {
  const std::int64_t jan31 = 1769817600000;  // 2026-01-31T00:00:00Z
  const std::int64_t hour = 3600000;
  struct Case {
    const char* text;
    std::int64_t start;
    std::int64_t end;
  } cases[] = {
      {"2026-01-31", jan31 - 8 * hour, jan31 + 16 * hour},
      {"2026-01-31 17:26", jan31 + 9 * hour + 26 * 60000, jan31 + 9 * hour + 27 * 60000},
      {"2026-01-31T17:26:11", jan31 + 9 * hour + 26 * 60000 + 11000, jan31 + 9 * hour + 26 * 60000 + 12000},
      {"2024-02-29", 1709164800000 - 8 * hour, 1709164800000 + 16 * hour},  // a leap day
  };
  for (const Case& c : cases) {
    std::optional<LocalPeriod> period = ParseLocalPeriod(c.text, FixedZoneOffset(480));
    ASSERT_TRUE(period) << c.text;
    EXPECT_EQ(period->startUtcMs, c.start) << c.text;
    EXPECT_EQ(period->endUtcMs, c.end) << c.text;
  }
}

// The forms are strict: a space goes with minutes and a T with seconds, not the other way round,
// and nothing may stand before or after. Numbers must exist on the calendar and the clock, so 29
// February is refused in 2026, and so are hour 24 and second 60.
TEST(LocalTimeTest, OtherTextIsNoTime) {
  for (const char* text :
       {"", "today", "2026-1-31", "2026-01-31T17:26", "2026-01-31 17:26:11", "2026-01-31 17", "2026-01-31T17:26:11Z",
        "2026-01-31T17:26:11.123", "2026/01/31", "2026-02-29", "2026-00-10", "2026-01-32", "2026-01-31 24:00",
        "2026-01-31 23:60", "2026-01-31T23:59:60", " 2026-01-31", "2026-01-31 "}) {
    EXPECT_FALSE(ParseLocalPeriod(text, FixedZoneOffset(0))) << text;
  }
}

// A day on which the clocks go forward is 23 hours long, and its start is
// taken at the offset in force then.
TEST(LocalTimeTest, ADayOnWhichTheOffsetChanges) {
  const std::int64_t change = 1774746000000;  // 2026-03-29T01:00:00Z: +01:00 becomes +02:00
  // The offset depends on the moment asked about, while a local date must be turned into a moment
  // first; this zone shows whether the right side of the change was used.
  ZoneOffset europe = [change](std::int64_t utcMs) { return utcMs < change ? 60 : 120; };
  std::optional<LocalPeriod> day = ParseLocalPeriod("2026-03-29", europe);
  ASSERT_TRUE(day);
  // Midnight is still at +01:00, so it is 23:00Z, two hours before the change. The next midnight
  // is at +02:00, so it is 22:00Z, 23 hours later.
  EXPECT_EQ(day->startUtcMs, change - 2 * 3600000);
  EXPECT_EQ(day->endUtcMs - day->startUtcMs, 23 * 3600000);
  // The local clock jumps from 01:59:59 to 03:00:00; the moment of the change already has the new
  // offset.
  EXPECT_EQ(LocalTimeText(change, europe), "2026-03-29 03:00:00 +02:00");
  EXPECT_EQ(LocalTimeText(change - 1000, europe), "2026-03-29 01:59:59 +01:00");
}

TEST(LocalTimeTest, TheSystemZoneFollowsTzWithDaylightSaving) {
  // In this notation 5 means five hours behind UTC, the opposite sign to the offsets here, so
  // winter is -300 minutes. Daylight saving runs from the second Sunday of March to the first
  // Sunday of November.
  velkor::testing::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  if (!zone.active()) GTEST_SKIP() << "the zone is the computer's";
  ZoneOffset system = SystemZoneOffset();
  EXPECT_EQ(system(1769851571123), -300);  // January
  EXPECT_EQ(system(1784000000000), -240);  // July
  EXPECT_EQ(LocalTimeText(1769851571123, system), "2026-01-31 04:26:11 -05:00");
}

TEST(ProgressLineTest, DrawsOverItselfOnATerminalAndNothingElsewhere) {
  std::ostringstream terminal;
  {
    // The inner scope ends the line's life before the text is read, since the clearing checked
    // below happens when it is destroyed.
    ProgressLine line(terminal, true);
    line.Show(ProgressCounts{0, 0, 3});
    line.Show(ProgressCounts{1, 0, 3});
    // The counts are done, failed and total, in that order: 2, 1, 3 reads as "2/3 done, 1 failed".
    line.Show(ProgressCounts{2, 1, 3});
  }
  std::string text = terminal.str();
  EXPECT_THAT(text, ::testing::HasSubstr("\rvelkorctl: 2/3 done, 1 failed"));
  EXPECT_EQ(text.back(), '\r') << "the line is cleared at the end";
  // A line end would move the cursor down, and the next draw would no longer cover the last.
  EXPECT_EQ(text.find('\n'), std::string::npos);

  std::ostringstream pipe;
  {
    ProgressLine line(pipe, false);
    line.Show(ProgressCounts{1, 0, 3});
  }
  // Read after the line is gone, so the clearing at the end must write nothing either.
  EXPECT_EQ(pipe.str(), "");
}

}  // namespace
}  // namespace velkorctl
