// SPDX-License-Identifier: Apache-2.0
// The roster reader: what it accepts, and every problem with its place.
#include "fleet/roster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velkor::fleet {
namespace {

using ::testing::HasSubstr;

const std::string kHeader = std::string(kRosterHeader) + "\n";

TEST(RosterTest, ReadsRowsWithQuotesBomAndCrLf) {
  // The three BOM bytes stand directly before the header's first name and must be dropped, or that
  // name would not match a known column.
  Roster roster = ParseRoster("\xEF\xBB\xBF" + std::string(kRosterHeader) +
                              "\r\n"
                              "A000001,000101,张三,310000000001,\"城东分局, 一队\"\r\n"
                              "\r\n"
                              "A000002,000102,\"say \"\"hi\"\"\",310000000002,\r\n");
  ASSERT_TRUE(roster.problems.empty()) << roster.problems.front().what;
  ASSERT_EQ(roster.entries.size(), 2u);
  // The comma inside the quotes belongs to unit_name; it does not start a sixth field.
  EXPECT_EQ(roster.entries[0].record, (Record{"A000001", "000101", "张三", "310000000001", "城东分局, 一队"}));
  EXPECT_EQ(roster.entries[0].name, "A000001");
  EXPECT_EQ(roster.entries[0].line, 2);
  // A doubled quote inside a quoted field stands for one quote.
  EXPECT_EQ(roster.entries[1].record.user_name, "say \"hi\"");
  // An empty unit_name is accepted, whereas an empty serial is a problem (see EmptySerial below).
  EXPECT_EQ(roster.entries[1].record.unit_name, "");
  // Blank lines give no entry but are counted: header 1, first row 2, blank 3, second row 4.
  EXPECT_EQ(roster.entries[1].line, 4);
}

TEST(RosterTest, FieldsAtTheirByteLimitsAreAccepted) {
  // 32 bytes of user name: ten 3-byte characters and two ASCII bytes.
  std::string name32 = "一二三四五六七八九十ab";
  ASSERT_EQ(name32.size(), 32u);
  // Each field is exactly at its limit in bytes: serial 7, user_no 6, user_name 32, unit_no 12,
  // unit_name 32. The table of bad rosters holds the cases one byte over.
  Roster roster = ParseRoster(kHeader + "1234567,123456," + name32 + ",123456789012," + name32 + "\n");
  EXPECT_TRUE(roster.problems.empty());
  EXPECT_EQ(roster.entries.size(), 1u);
}

TEST(RosterTest, ColumnsAreTakenByNameInAnyOrder) {
  Roster roster = ParseRoster(
      "unit_name,user_name,serial,unit_no,user_no\n"
      "城东分局,张三,A000001,310000000001,000101\n");
  ASSERT_TRUE(roster.problems.empty()) << roster.problems.front().what;
  ASSERT_EQ(roster.entries.size(), 1u);
  // Record keeps its own order (serial, user number, user name, unit number, unit name) whatever
  // the order of the header.
  EXPECT_EQ(roster.entries[0].record, (Record{"A000001", "000101", "张三", "310000000001", "城东分局"}));
}

// How each serial column names the row's recorder and what it writes into
// the record's serial, for a recorder that holds the serial "HELD001".
TEST(RosterTest, SerialColumnsNameTheRecorderAndWriteTheRecordSerialOnlyWhenMeantFor) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string recorder;
    // Under a serial column the value's length decides: R000001 has 7 bytes and can be either
    // serial, while emulator-5554 has 13, more than a record holds, so it can only be an adb
    // serial.
    NamedBy namedBy;
    std::string written;  // the record's serial after the write
  } cases[] = {
      {"serial that fits: either serial, and written", kHeader + "R000001,1,a,1,b\n", "R000001", NamedBy::kEitherSerial,
       "R000001"},
      {"serial longer than the record: adb serial only, kept", kHeader + "emulator-5554,1,a,1,b\n", "emulator-5554",
       NamedBy::kAdbSerial, "HELD001"},
      {"adb_serial: kept", "adb_serial,user_no,user_name,unit_no,unit_name\nR000001,1,a,1,b\n", "R000001",
       NamedBy::kAdbSerial, "HELD001"},
      {"adb_serial with record_serial: written",
       "user_no,user_name,unit_no,unit_name,record_serial,adb_serial\n1,a,1,b,R000002,emulator-5554\n", "emulator-5554",
       NamedBy::kAdbSerial, "R000002"},
      {"record_serial alone: the record's serial",
       "record_serial,user_no,user_name,unit_no,unit_name\nHELD001,1,a,1,b\n", "HELD001", NamedBy::kRecordSerial,
       "HELD001"},
      {"a 64-byte adb serial has no limit",
       "adb_serial,user_no,user_name,unit_no,unit_name\n" + std::string(64, 'e') + ",1,a,1,b\n", std::string(64, 'e'),
       NamedBy::kAdbSerial, "HELD001"},
  };
  // The other four values differ from those in the rows, so a field wrongly kept from the held
  // record would show. Only the serial may come from here.
  const Record held{"HELD001", "9", "old", "9", "old"};
  for (const Case& c : cases) {
    Roster roster = ParseRoster(c.bytes);
    ASSERT_TRUE(roster.problems.empty()) << c.name << ": " << roster.problems.front().what;
    ASSERT_EQ(roster.entries.size(), 1u) << c.name;
    const RosterEntry& entry = roster.entries[0];
    EXPECT_EQ(entry.name, c.recorder) << c.name;
    EXPECT_EQ(entry.namedBy, c.namedBy) << c.name;
    // The row's other four fields are written in every case; the serial is the row's or the held
    // one, depending on the columns.
    EXPECT_EQ(WrittenRecord(entry, held), (Record{c.written, "1", "a", "1", "b"})) << c.name;
  }
}

// One roster that must be refused, and where. The name becomes part of the gtest name, so it must
// be unique in the table and hold only ASCII letters, digits or underscores.
struct BadRoster {
  const char* name;
  std::string bytes;
  int line;
  // Counted from 1; 0 means there is no spot to point at, as with a missing column. It is usually
  // where the field starts, but for bad UTF-8 it is the bad byte: in A1,1,ab\xC3( the user name
  // starts at 6 and the problem is at 8.
  int column;
  const char* what;
};

class BadRosterTest : public ::testing::TestWithParam<BadRoster> {};

TEST_P(BadRosterTest, IsRefusedWithItsPlace) {
  const BadRoster& bad = GetParam();
  Roster roster = ParseRoster(bad.bytes);
  ASSERT_FALSE(roster.problems.empty());
  // One bad row withholds the good ones too: DuplicateSerial has a sound row for A2, and still no
  // entry comes back.
  EXPECT_TRUE(roster.entries.empty()) << "a roster with a problem gives no rows";
  // Only the first problem is compared, so a row here does not say whether more follow; the tests
  // after the table check that.
  const RosterProblem& problem = roster.problems.front();
  EXPECT_EQ(problem.line, bad.line);
  EXPECT_EQ(problem.column, bad.column);
  EXPECT_THAT(problem.what, HasSubstr(bad.what));
}

// Columns can be checked by adding up the names and commas before them: for UnknownColumn 7 + 8 +
// 10 + 8 + 10 = 43, so foo starts at 44. ZeroByte passes the length 13 to std::string, since
// without it the text would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, BadRosterTest,
    ::testing::Values(
        BadRoster{"Empty", "", 1, 0, "missing header"},
        BadRoster{"NoHeader", "A000001,000101,x,1,y\n", 1, 1, "missing header"},
        BadRoster{"BlankFirstLine", "\n" + kHeader + "A1,1,a,1,b\n", 1, 1, "missing header"},
        BadRoster{"UnknownColumn", "serial,user_no,user_name,unit_no,unit_name,foo\n", 1, 44, "unknown column foo"},
        BadRoster{"MisspeltColumn", "serial,user_no,username,unit_no,unit_name\n", 1, 16, "unknown column username"},
        BadRoster{"MissingColumn", "serial,user_no,unit_no,unit_name\nA1,1,1,b\n", 1, 0, "missing column user_name"},
        BadRoster{"NoSerialColumn", "user_no,user_name,unit_no,unit_name\n1,a,1,b\n", 1, 0,
                  "missing column serial (or adb_serial, record_serial)"},
        BadRoster{"RepeatedColumn", "serial,user_no,user_name,unit_no,unit_name,user_no\n", 1, 44,
                  "repeated column user_no (first at column 8)"},
        BadRoster{"SerialBesideAdbSerial", "serial,adb_serial,user_no,user_name,unit_no,unit_name\n", 1, 8,
                  "column adb_serial beside serial"},
        BadRoster{"SerialBesideRecordSerial", "record_serial,serial,user_no,user_name,unit_no,unit_name\n", 1, 1,
                  "column record_serial beside serial"},
        BadRoster{"QuoteInHeader", "\"serial,user_no\n", 1, 1, "not closed"},
        BadRoster{"OnlyHeader", kHeader, 1, 0, "no recorders"},
        BadRoster{"RecordSerialOver7",
                  "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\n"
                  "emulator-5554,12345678,1,a,1,b\n",
                  2, 15, "record_serial is 8 bytes, longer than its limit of 7"},
        BadRoster{"OnlyRecordSerialOver7", "record_serial,user_no,user_name,unit_no,unit_name\n12345678,1,a,1,b\n", 2,
                  1, "record_serial is 8 bytes"},
        BadRoster{"EmptyAdbSerial", "adb_serial,user_no,user_name,unit_no,unit_name\n,1,a,1,b\n", 2, 1,
                  "empty adb_serial"},
        BadRoster{"EmptyRecordSerial", "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\nE1,,1,a,1,b\n", 2,
                  4, "empty record_serial"},
        BadRoster{"DuplicateAdbSerial", "adb_serial,user_no,user_name,unit_no,unit_name\nE1,1,a,1,b\nE1,2,c,2,d\n", 3,
                  1, "duplicate adb_serial \"E1\" (first on line 2)"},
        BadRoster{"OneRecordSerialForTwoRecorders",
                  "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\nE1,R1,1,a,1,b\nE2,R1,2,c,2,d\n", 3, 4,
                  "duplicate record_serial \"R1\" (first on line 2)"},
        BadRoster{"AdbSerialNotUtf8", "adb_serial,user_no,user_name,unit_no,unit_name\nE\xFF,1,a,1,b\n", 2, 2,
                  "adb_serial is not valid UTF-8"},
        BadRoster{"LongSerialNotUtf8", kHeader + "emulator\xFF,1,a,1,b\n", 2, 9, "serial is not valid UTF-8"},
        BadRoster{"UserNoOver6", kHeader + "A1,1234567,a,1,b\n", 2, 4, "user_no is 7 bytes"},
        BadRoster{"UserNameOver32", kHeader + "A1,1," + std::string(33, 'x') + ",1,b\n", 2, 6, "user_name is 33 bytes"},
        // Eleven Chinese characters are 33 bytes though only 11 characters.
        BadRoster{"UnitNameOver32InBytes", kHeader + "A1,1,a,1,一二三四五六七八九十一\n", 2, 10,
                  "unit_name is 33 bytes"},
        BadRoster{"UnitNoOver12", kHeader + "A1,1,a,1234567890123,b\n", 2, 8, "unit_no is 13 bytes"},
        BadRoster{"InvalidUtf8", kHeader + "A1,1,ab\xC3(,1,b\n", 2, 8, "user_name is not valid UTF-8"},
        BadRoster{"GbkBytes", kHeader + "A1,1,\xD5\xC5\xC8\xFD,1,b\n", 2, 6, "not valid UTF-8"},
        BadRoster{"EmptySerial", kHeader + ",1,a,1,b\n", 2, 1, "empty serial"},
        BadRoster{"DuplicateSerial", kHeader + "A1,1,a,1,b\nA2,2,a,1,b\nA1,3,c,1,d\n", 4, 1,
                  "duplicate serial \"A1\" (first on line 2)"},
        BadRoster{"TooFewFields", kHeader + "A1,1,a,1\n", 2, 1, "expected 5 fields, found 4"},
        BadRoster{"TooManyFields", kHeader + "A1,1,a,1,b,c\n", 2, 1, "expected 5 fields, found 6"},
        BadRoster{"SixColumnsFiveFields", "adb_serial,record_serial,user_no,user_name,unit_no,unit_name\nE1,1,a,1,b\n",
                  2, 1, "expected 6 fields, found 5"},
        BadRoster{"UnclosedQuote", kHeader + "A1,1,\"a,1,b\n", 2, 6, "not closed"},
        BadRoster{"TextAfterQuote", kHeader + "A1,1,\"a\"x,1,b\n", 2, 9, "after a quoted field"},
        BadRoster{"ZeroByte", kHeader + std::string("A1,1,a\0b,1,b\n", 13), 2, 7, "zero byte"}),
    [](const ::testing::TestParamInfo<BadRoster>& info) { return info.param.name; });

TEST(RosterTest, EveryProblemIsReportedNotOnlyTheFirst) {
  Roster roster = ParseRoster(kHeader + "A0,1,\xC3(,1,b\n,1,a,1,b\nA1,1234567,a,1,b\n");
  ASSERT_EQ(roster.problems.size(), 3u);
  EXPECT_EQ(roster.problems[0].line, 2);
  EXPECT_EQ(roster.problems[1].line, 3);
  EXPECT_EQ(roster.problems[2].line, 4);
}

TEST(RosterTest, EveryHeaderProblemIsReported) {
  // The header has an unknown name at 7 + 8 + 1 = 16 and a second user_no at 20, and lacks three
  // columns.
  Roster roster = ParseRoster("serial,user_no,foo,user_no\nA1,1,x,1\n");
  std::vector<std::string> described;
  for (const RosterProblem& problem : roster.problems) described.push_back(DescribeProblem("r.csv", problem));
  // The order is part of the check: problems with a column come first, from left to right, then
  // the missing columns, which have none.
  EXPECT_EQ(described,
            (std::vector<std::string>{
                "r.csv:1:16: unknown column foo (the columns are serial, adb_serial, record_serial, user_no, "
                "user_name, unit_no, unit_name)",
                "r.csv:1:20: repeated column user_no (first at column 8)",
                "r.csv:1: missing column user_name",
                "r.csv:1: missing column unit_no",
                "r.csv:1: missing column unit_name",
            }));
  EXPECT_TRUE(roster.entries.empty());
}

TEST(RosterTest, ProblemNamesFileLineAndColumn) {
  EXPECT_EQ(DescribeProblem("team.csv", {3, 9, "user_no is 7 bytes"}), "team.csv:3:9: user_no is 7 bytes");
  // Column 0 is left out together with its colon, so no reader is sent to a column that does not
  // exist.
  EXPECT_EQ(DescribeProblem("team.csv", {1, 0, "missing header"}), "team.csv:1: missing header");
}

}  // namespace
}  // namespace velkor::fleet
