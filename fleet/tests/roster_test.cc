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
  Roster roster = ParseRoster("\xEF\xBB\xBF" + std::string(kRosterHeader) +
                              "\r\n"
                              "A000001,000101,张三,310000000001,\"城东分局, 一队\"\r\n"
                              "\r\n"
                              "A000002,000102,\"say \"\"hi\"\"\",310000000002,\r\n");
  ASSERT_TRUE(roster.problems.empty()) << roster.problems.front().what;
  ASSERT_EQ(roster.entries.size(), 2u);
  EXPECT_EQ(roster.entries[0].record, (Record{"A000001", "000101", "张三", "310000000001", "城东分局, 一队"}));
  EXPECT_EQ(roster.entries[0].line, 2);
  EXPECT_EQ(roster.entries[1].record.user_name, "say \"hi\"");
  EXPECT_EQ(roster.entries[1].record.unit_name, "");
  EXPECT_EQ(roster.entries[1].line, 4);
}

TEST(RosterTest, FieldsAtTheirByteLimitsAreAccepted) {
  // 32 bytes of user name: ten 3-byte characters and two ASCII bytes.
  std::string name32 = "一二三四五六七八九十ab";
  ASSERT_EQ(name32.size(), 32u);
  Roster roster = ParseRoster(kHeader + "1234567,123456," + name32 + ",123456789012," + name32 + "\n");
  EXPECT_TRUE(roster.problems.empty());
  EXPECT_EQ(roster.entries.size(), 1u);
}

struct BadRoster {
  const char* name;
  std::string bytes;
  int line;
  int column;
  const char* what;
};

class BadRosterTest : public ::testing::TestWithParam<BadRoster> {};

TEST_P(BadRosterTest, IsRefusedWithItsPlace) {
  const BadRoster& bad = GetParam();
  Roster roster = ParseRoster(bad.bytes);
  ASSERT_FALSE(roster.problems.empty());
  EXPECT_TRUE(roster.entries.empty()) << "a roster with a problem gives no rows";
  const RosterProblem& problem = roster.problems.front();
  EXPECT_EQ(problem.line, bad.line);
  EXPECT_EQ(problem.column, bad.column);
  EXPECT_THAT(problem.what, HasSubstr(bad.what));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRosterTest,
    ::testing::Values(
        BadRoster{"Empty", "", 1, 0, "missing header"},
        BadRoster{"NoHeader", "A000001,000101,x,1,y\n", 1, 1, "missing header"},
        BadRoster{"HeaderInOtherOrder", "user_no,serial,user_name,unit_no,unit_name\n", 1, 1, "missing header"},
        BadRoster{"OnlyHeader", kHeader, 1, 0, "no recorders"},
        BadRoster{"SerialOver7", kHeader + "12345678,1,a,1,b\n", 2, 1, "serial is 8 bytes, longer than its limit of 7"},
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
        BadRoster{"UnclosedQuote", kHeader + "A1,1,\"a,1,b\n", 2, 6, "not closed"},
        BadRoster{"TextAfterQuote", kHeader + "A1,1,\"a\"x,1,b\n", 2, 9, "after a quoted field"},
        BadRoster{"ZeroByte", kHeader + std::string("A1,1,a\0b,1,b\n", 13), 2, 7, "zero byte"}),
    [](const ::testing::TestParamInfo<BadRoster>& info) { return info.param.name; });

TEST(RosterTest, EveryProblemIsReportedNotOnlyTheFirst) {
  Roster roster = ParseRoster(kHeader + "12345678,1,a,1,b\n,1,a,1,b\nA1,1234567,a,1,b\n");
  ASSERT_EQ(roster.problems.size(), 3u);
  EXPECT_EQ(roster.problems[0].line, 2);
  EXPECT_EQ(roster.problems[1].line, 3);
  EXPECT_EQ(roster.problems[2].line, 4);
}

TEST(RosterTest, ProblemNamesFileLineAndColumn) {
  EXPECT_EQ(DescribeProblem("team.csv", {3, 9, "user_no is 7 bytes"}), "team.csv:3:9: user_no is 7 bytes");
  EXPECT_EQ(DescribeProblem("team.csv", {1, 0, "missing header"}), "team.csv:1: missing header");
}

}  // namespace
}  // namespace velkor::fleet
