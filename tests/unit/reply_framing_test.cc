// SPDX-License-Identifier: Apache-2.0
// Whether a reply read so far is still arriving: two prefix bytes, then the
// JSON text.
#include "core/reply_framing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velkor {
namespace {

// Feeds whole, cut and odd replies to ReplyIsUnfinished, which decides whether more bytes should
// be awaited. The table pairs the text after the prefix with the expected answer, and the
// parameterised test puts two fixed bytes in front. An open object or array, or no text yet, means
// unfinished; a closed first value, or text that starts with neither bracket, does not. The
// separate tests cover what the table cannot: very short input, other prefixes, the given byte
// count and the read limit.
struct FramingCase {
  const char* name;
  std::string afterPrefix;  // the text that follows the two prefix bytes
  bool unfinished;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplyIsUnfinishedTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ReplyIsUnfinishedTest, JudgesTheTextAfterThePrefix) {
  const FramingCase& c = GetParam();
  // The size is passed along with the data, so zero bytes within a case reach the function and do
  // not shorten the text.
  const std::string bytes = "\x01\x02" + c.afterPrefix;
  EXPECT_EQ(ReplyIsUnfinished(bytes.data(), bytes.size()), c.unfinished) << "text: " << c.afterPrefix;
}

// Brackets count outside strings alone, and an escaped quote does not end a string. In
// EscapedBackslashThenEscapedQuote the string holds a backslash, a quote and a brace; the last
// quote closes it, but the object is still open, so the answer is true. A zero byte gives false
// even inside an open object. Those cases state their length, since a string built from the bare
// literal would stop at the zero.
const FramingCase kFramingCases[] = {
    {"Nothing", "", true},
    {"OneBlank", " ", true},
    {"BlanksOnly", " \r\n\t ", true},
    {"EmptyObject", "{}", false},
    {"EmptyArray", "[]", false},
    {"Reply", R"({"errCode":200})", false},
    {"ReplyAfterBlanks", " \r\n{\"errCode\":200}", false},
    {"ReplyWithLineEnd", "{\"errCode\":200}\r\n", false},
    {"OpeningBraceOnly", "{", true},
    {"BlanksThenOpeningBrace", "  {", true},
    {"CutInAName", R"({"errC)", true},
    {"CutInAValue", R"({"errCode":20)", true},
    {"CutAfterComma", R"({"errCode":200,)", true},
    {"NestedObjectClosedButNotOuter", R"({"errCode":200,"data":{"width":1920})", true},
    {"NestedObjectComplete", R"({"errCode":200,"data":{"width":1920}})", false},
    {"ClosingBraceInsideString", R"({"a":"}")", true},
    {"ClosingBraceInsideStringThenEnd", R"({"a":"}"})", false},
    {"OpeningBracketsInsideString", R"({"a":"[[{{"})", false},
    {"ClosingBracketInsideStringOfArray", R"(["]")", true},
    {"EscapedQuoteKeepsStringOpen", R"({"a":"\"})", true},
    {"EscapedQuoteThenStringEnds", R"({"a":"\"}"})", false},
    {"EscapedBackslashEndsString", R"({"a":"\\"})", false},
    {"EscapedBackslashThenEscapedQuote", R"({"a":"\\\"}")", true},
    {"UnicodeEscapeInString", R"({"a":"\u007d"})", false},
    {"NonAsciiInString", "{\"a\":\"\xE5\xBC\xA0\xE4\xB8\x89\"}", false},
    {"NestedArraysComplete", "[[1,2],[3,[4]]]", false},
    {"NestedArraysCut", "[[1,2],[3,[4]]", true},
    {"DeepArraysComplete", "[[[[[[]]]]]]", false},
    {"DeepArraysCut", "[[[[[[]]]]]", true},
    {"MixedNesting", R"({"a":[{"b":[]}]})", false},
    {"MixedNestingCut", R"({"a":[{"b":[]}])", true},
    {"TextAfterFirstValue", "{}{\"b\":", false},
    {"Number", "200", false},
    {"String", "\"text\"", false},
    {"Word", "null", false},
    {"OtherText", "x{", false},
    {"CommentFirst", "/* c */ {", false},
    {"ZeroByteFirst", std::string("\0{", 2), false},
    {"ZeroByteInsideObject", std::string("{\"a\":\0\"", 7), false},
    {"ZeroByteInsideString", std::string("{\"a\":\"b\0", 8), false},
    {"BlanksThenZeroByte", std::string("  \0", 3), false},
};

INSTANTIATE_TEST_SUITE_P(Texts, ReplyIsUnfinishedTest, ::testing::ValuesIn(kFramingCases));

TEST(ReplyIsUnfinishedTest, TwoBytesOrFewerAreUnfinishedWhateverTheyHold) {
  // A complete object as text, but here both bytes are the prefix, so nothing of the reply has
  // come yet.
  const char bytes[] = "{}";
  EXPECT_TRUE(ReplyIsUnfinished(bytes, 0));
  EXPECT_TRUE(ReplyIsUnfinished(bytes, 1));
  EXPECT_TRUE(ReplyIsUnfinished(bytes, 2));
  EXPECT_TRUE(ReplyIsUnfinished("ab", 2));
  EXPECT_TRUE(ReplyIsUnfinished("\0\0", 2));
}

TEST(ReplyIsUnfinishedTest, PrefixBytesAreNotReadAsText) {
  // Brackets, zeros or a quote in the prefix must change nothing.
  for (const std::string& prefix : {std::string("{{"), std::string("[["), std::string("\0\0", 2), std::string("\"\\")}) {
    // A prefix read as text would leave two brackets open, stop at a zero or start a string. Each
    // would change one of the two answers below.
    const std::string whole = prefix + "{\"errCode\":200}";
    EXPECT_FALSE(ReplyIsUnfinished(whole.data(), whole.size())) << "prefix " << int(prefix[0]);
    const std::string cut = prefix + "{\"errCode\":";
    EXPECT_TRUE(ReplyIsUnfinished(cut.data(), cut.size())) << "prefix " << int(prefix[0]);
  }
}

TEST(ReplyIsUnfinishedTest, ReadsNoByteBeyondTheCount) {
  const std::string bytes = "PP{\"errCode\":200}";
  // Starts at 3, the first count that includes a byte of text. The closing brace is in memory
  // throughout, so a read beyond count would find it and report a finished reply. At count 16 that
  // brace is the one byte left out.
  for (size_t count = 3; count < bytes.size(); ++count) {
    EXPECT_TRUE(ReplyIsUnfinished(bytes.data(), count)) << "count " << count;
  }
  EXPECT_FALSE(ReplyIsUnfinished(bytes.data(), bytes.size()));
}

TEST(ReplyIsUnfinishedTest, LongUnfinishedArrayAtTheReadLimitIsStillUnfinished) {
  std::string bytes = "PP[";
  while (bytes.size() < kReplyReadLimit) bytes += "1,";
  // The loop adds two bytes at a time and can pass the limit by one; this trims the text to
  // exactly the limit. The array is still open there, and reaching the limit must not count as an
  // end.
  bytes.resize(kReplyReadLimit);
  EXPECT_TRUE(ReplyIsUnfinished(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace velkor
