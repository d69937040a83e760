// SPDX-License-Identifier: Apache-2.0
// Splitting and quoting argument lines by the Windows command-line rules.
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velkor {
namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Arguments expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing case by its
// name instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

// Backslashes count only in front of a quote. An even run is halved and the quote opens or closes
// quoting: two backslashes in a\\"b c" give a\b c. An odd run is halved, rounding down, and the
// quote is literal: three in a\\\"b give a\"b.
TEST_P(SplitCommandLineTest, GivesTheArgumentsOfTheWindowsRules) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitCommandLine(c.line), c.expected) << "line: [" << c.line << "]";
}

// In the lines below, R"(...)" keeps backslashes and quotes as they are.
const SplitCase kSplitCases[] = {
    {"Empty", "", {}},
    {"BlanksOnly", "  \t  ", {}},
    {"OneWord", "devices", {"devices"}},
    {"Words", "forward tcp:8888 tcp:9000", {"forward", "tcp:8888", "tcp:9000"}},
    {"LeadingAndTrailingBlanks", "   shell adbenable \t ", {"shell", "adbenable"}},
    {"RunsOfBlanksAndTabs", "a  \t\t b\tc", {"a", "b", "c"}},
    {"NewlineDoesNotSeparate", "a\nb c\rd", {"a\nb", "c\rd"}},
    {"VerticalTabDoesNotSeparate", "a\vb", {"a\vb"}},
    {"QuotedBlanks", R"(push "C:\My Photos\a.jpg" /sdcard)", {"push", R"(C:\My Photos\a.jpg)", "/sdcard"}},
    {"QuotedTab", "\"a\tb\"", {"a\tb"}},
    {"QuoteInsideWord", R"(ab"c d"ef)", {"abc def"}},
    {"EmptyQuoted", R"("")", {""}},
    {"EmptyQuotedBetweenWords", R"(a "" b)", {"a", "", "b"}},
    {"TwoEmptyQuoted", R"("" "")", {"", ""}},
    {"EmptyQuotedAtEnd", R"(a "")", {"a", ""}},
    {"EmptyQuotesGlued", R"(a"" ""b)", {"a", "b"}},
    {"UnterminatedQuoteRunsToEnd", R"(a "b c  )", {"a", "b c  "}},
    {"BackslashesNotBeforeQuoteAreLiteral", R"(C:\dir\\sub\ x\)", {R"(C:\dir\\sub\)", R"(x\)"}},
    {"OneBackslashQuoteIsLiteralQuote", R"(\")", {R"(")"}},
    {"ThreeBackslashesQuote", R"(a\\\"b)", {R"(a\"b)"}},
    {"FiveBackslashesQuote", R"(a\\\\\"b)", {R"(a\\"b)"}},
    {"TwoBackslashesQuoteToggles", R"(a\\"b c")", {R"(a\b c)"}},
    {"FourBackslashesQuoteToggles", R"(a\\\\"b c")", {R"(a\\b c)"}},
    {"EvenRunClosesQuote", R"("a\\" b)", {R"(a\)", "b"}},
    {"OddRunInsideQuotes", R"("say \"hi\" now")", {R"(say "hi" now)"}},
    {"LiteralQuoteDoesNotOpenQuoting", R"(\"a b)", {R"("a)", "b"}},
    {"BackslashesOnly", R"(\\ \)", {R"(\\)", R"(\)"}},
    {"Ampersand", "a&b & c", {"a&b", "&", "c"}},
};

// No name generator is given, so the tests are numbered by their row in the table and the row's
// name shows up through PrintTo.
INSTANTIATE_TEST_SUITE_P(Lines, SplitCommandLineTest, ::testing::ValuesIn(kSplitCases));

// A backslash at the end needs no doubling here, because no closing quote follows it.
TEST(QuoteArgumentTest, PlainArgumentsStayAsTheyAre) {
  for (const std::string plain : {"adb", "tcp:8888", R"(C:\dir\file)", R"(trailing\)", "a&b", "--remove", "中文"}) {
    EXPECT_EQ(QuoteArgument(plain), plain);
  }
}

TEST(QuoteArgumentTest, ArgumentsThatNeedQuotesGetThem) {
  // Without the pair of quotes an empty argument would vanish from the line when it is split
  // again.
  EXPECT_EQ(QuoteArgument(""), R"("")");
  EXPECT_EQ(QuoteArgument("a b"), R"("a b")");
  // The blank forces quotes, and the last backslash then stands before the closing one. It is
  // doubled so that the splitter does not take that quote as literal and run on to the end of the
  // line.
  EXPECT_EQ(QuoteArgument(R"(a b\)"), R"("a b\\")");
  EXPECT_EQ(QuoteArgument(R"(say "hi")"), R"("say \"hi\"")");
}

// An empty list gives an empty line, which SplitCommandLine turns back into an empty list.
TEST(JoinCommandLineTest, PlainArgumentsAreJoinedWithSingleBlanks) {
  EXPECT_EQ(JoinCommandLine({"forward", "tcp:8888", "tcp:9000"}), "forward tcp:8888 tcp:9000");
  EXPECT_EQ(JoinCommandLine({}), "");
}

// Arguments that are hard to carry through a command line. Each must come
// back unchanged when quoted and split again.
const std::string kNastyArguments[] = {
    "",
    " ",
    "\t",
    "two words",
    " leading and trailing ",
    "tab\tinside",
    "line\nbreak",
    "vertical\vtab",
    R"(")",
    R"("")",
    R"(say "hi")",
    R"(\)",
    R"(\\)",
    R"(trailing\)",
    R"(blank and trailing\)",
    R"(blank and two trailing\\)",
    R"(\")",
    R"(\\")",
    R"(a\\\"b)",
    R"(C:\Program Files\adb\)",
    R"(C:\Program Files\My "Photos"\a b.jpg)",
    "&",
    "a & b",
    "&& rm -rf x ; |",
    "中文 名字",
};

// Taken one at a time, so a failure names the argument that caused it.
TEST(QuoteArgumentTest, EachNastyArgumentSurvivesQuoteAndSplit) {
  for (const std::string& argument : kNastyArguments) {
    EXPECT_EQ(SplitCommandLine(QuoteArgument(argument)), Arguments{argument}) << "argument: [" << argument << "]";
  }
}

// In one line, a quote left open or a lost empty argument would also shift the arguments after it.
TEST(JoinCommandLineTest, AllNastyArgumentsTogetherSurviveJoinAndSplit) {
  Arguments all(std::begin(kNastyArguments), std::end(kNastyArguments));
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(all)), all);
}

// Plain words on both sides show whether the argument in the middle swallows a separator, splits
// in two or disappears.
TEST(JoinCommandLineTest, NeighboursOfANastyArgumentStaySeparate) {
  for (const std::string& argument : kNastyArguments) {
    Arguments three = {"push", argument, "/sdcard/x"};
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(three)), three) << "argument: [" << argument << "]";
  }
}

}  // namespace
}  // namespace velkor
