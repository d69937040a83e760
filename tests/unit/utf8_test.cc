// SPDX-License-Identifier: Apache-2.0
// Strict UTF-8 decoding and encoding.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velkor {
namespace {

// Checks decoding, encoding and prefix cutting of UTF-8 with tables of named or numbered cases,
// each fed to one parameterized test. The decoder is tried at a byte position and must report both
// the code point and the bytes consumed; DecodeAll chains such calls to show how decoding resumes
// after an error. Encoder and decoder are then checked against each other over the whole code
// point range. The prefix cases rest on the same rule as the decoder's: an invalid byte counts as
// a character one byte long.
struct DecodeCase {
  const char* name;
  std::string text;
  size_t pos;
  char32_t codePoint;
  size_t length;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name on failure, instead
// of a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeUtf8AtTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8AtTest, DecodesOneCharacter) {
  const DecodeCase& c = GetParam();
  // No case expects 99, so a decoder that leaves length unset fails here.
  size_t length = 99;
  const char32_t codePoint = DecodeUtf8At(c.text, c.pos, length);
  EXPECT_EQ(static_cast<unsigned long>(codePoint), static_cast<unsigned long>(c.codePoint));
  EXPECT_EQ(length, c.length);
}

// The length tells an error from a real U+FFFD in the text: an error consumes 1 byte, the encoded
// character EF BF BD consumes 3.
constexpr char32_t kBad = kReplacementCharacter;

// The refused cases sit just outside the accepted ranges. E0 A0 80 carries 0x20 << 6 = 0x800, the
// first value that needs three bytes; E0 9F BF carries 0x7FF, which fits in two, so it is overlong
// and refused.
const DecodeCase kDecodeCases[] = {
    // Valid sequences, at the ends of each length's range.
    {"Ascii", "A", 0, U'A', 1},
    {"ZeroByte", std::string(1, '\0'), 0, 0, 1},
    {"Del", "\x7F", 0, 0x7F, 1},
    {"TwoByteLowest", "\xC2\x80", 0, 0x80, 2},
    {"TwoByteHighest", "\xDF\xBF", 0, 0x7FF, 2},
    {"ThreeByteLowest", "\xE0\xA0\x80", 0, 0x800, 3},
    {"Chinese", "\xE5\xBC\xA0", 0, 0x5F20, 3},
    {"BelowSurrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3},
    {"AboveSurrogates", "\xEE\x80\x80", 0, 0xE000, 3},
    {"ThreeByteHighest", "\xEF\xBF\xBF", 0, 0xFFFF, 3},
    {"FourByteLowest", "\xF0\x90\x80\x80", 0, 0x10000, 4},
    {"Emoji", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
    {"Highest", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
    {"FollowedByMore", "\xE5\xBC\xA0xyz", 0, 0x5F20, 3},
    {"AtAPosition", "ab\xE5\xBC\xA0", 2, 0x5F20, 3},
    {"TwoByteEndingTheText", "x\xC2\x80", 1, 0x80, 2},
    {"FourByteEndingTheText", "x\xF0\x9F\x98\x80", 1, 0x1F600, 4},
    // Overlong forms.
    {"OverlongC0", "\xC0\x80", 0, kBad, 1},
    {"OverlongC1", "\xC1\xBF", 0, kBad, 1},
    {"OverlongThreeByteZero", "\xE0\x80\x80", 0, kBad, 1},
    {"OverlongThreeByte", "\xE0\x9F\xBF", 0, kBad, 1},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF", 0, kBad, 1},
    // Surrogates and values past U+10FFFF.
    {"SurrogateLowest", "\xED\xA0\x80", 0, kBad, 1},
    {"SurrogateHighest", "\xED\xBF\xBF", 0, kBad, 1},
    {"AboveHighest", "\xF4\x90\x80\x80", 0, kBad, 1},
    {"LeadF5", "\xF5\x80\x80\x80", 0, kBad, 1},
    {"LeadF8", "\xF8\x88\x80\x80\x80", 0, kBad, 1},
    {"LeadFE", "\xFE", 0, kBad, 1},
    {"LeadFF", "\xFF", 0, kBad, 1},
    // Lone continuation bytes.
    {"Continuation80", "\x80", 0, kBad, 1},
    {"ContinuationBF", "\xBF", 0, kBad, 1},
    {"ContinuationInsideCharacter", "\xE5\xBC\xA0", 1, kBad, 1},
    // Sequences cut short by the end of the text.
    {"TwoByteCut", "\xC2", 0, kBad, 1},
    {"ThreeByteCutAfterOne", "\xE5", 0, kBad, 1},
    {"ThreeByteCutAfterTwo", "\xE5\xBC", 0, kBad, 1},
    {"FourByteCutAfterThree", "\xF0\x9F\x98", 0, kBad, 1},
    {"CutAtAPosition", "ab\xE5\xBC", 2, kBad, 1},
    // Sequences broken by a byte that is not a continuation.
    {"TwoByteBroken", "\xC2" "A", 0, kBad, 1},
    {"ThreeByteBrokenSecond", "\xE5" "A\xA0", 0, kBad, 1},
    {"ThreeByteBrokenThird", "\xE5\xBC" "A", 0, kBad, 1},
    {"FourByteBrokenLast", "\xF0\x9F\x98" "A", 0, kBad, 1},
    {"NewLeadInsideSequence", "\xE5\xE5\xBC\xA0", 0, kBad, 1},
};

INSTANTIATE_TEST_SUITE_P(Sequences, DecodeUtf8AtTest, ::testing::ValuesIn(kDecodeCases));

// Decodes a whole text; invalid bytes give one U+FFFD each.
std::u32string DecodeAll(const std::string& text) {
  std::u32string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length = 0;
    out.push_back(DecodeUtf8At(text, pos, length));
    EXPECT_GE(length, 1u);
    pos += length;
  }
  return out;
}

TEST(DecodeUtf8AtTest, InvalidSequenceGivesOneReplacementPerByte) {
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the \x80 escape.
  EXPECT_EQ(DecodeAll("a\xC0\x80" "b"), (std::u32string{U'a', kBad, kBad, U'b'}));
  // ED may not be followed by A0, so only ED is consumed; A0 and 80 are then met as lone
  // continuation bytes, which makes three replacements.
  EXPECT_EQ(DecodeAll("\xED\xA0\x80"), (std::u32string{kBad, kBad, kBad}));
  // A cut sequence must not swallow the character after it: E5 and BC give one replacement each,
  // and decoding picks up again at E4 with U+4E09.
  EXPECT_EQ(DecodeAll("\xE5\xBC" "\xE4\xB8\x89"), (std::u32string{kBad, kBad, 0x4E09}));
}

struct EncodeCase {
  char32_t codePoint;
  std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << "U+" << std::hex << std::uppercase << static_cast<unsigned long>(c.codePoint);
}

class EncodeUtf8Test : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeUtf8Test, EncodesInTheShortestForm) {
  EXPECT_EQ(EncodeUtf8(GetParam().codePoint), GetParam().bytes)
      << "U+" << std::hex << static_cast<unsigned long>(GetParam().codePoint);
}

// The values come in pairs around each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
// and 0x10000.
INSTANTIATE_TEST_SUITE_P(CodePoints, EncodeUtf8Test,
                         ::testing::Values(EncodeCase{0, std::string(1, '\0')}, EncodeCase{U'A', "A"},
                                           EncodeCase{0x7F, "\x7F"}, EncodeCase{0x80, "\xC2\x80"},
                                           EncodeCase{0xE9, "\xC3\xA9"}, EncodeCase{0x7FF, "\xDF\xBF"},
                                           EncodeCase{0x800, "\xE0\xA0\x80"}, EncodeCase{0x5F20, "\xE5\xBC\xA0"},
                                           EncodeCase{0xFFFD, "\xEF\xBF\xBD"}, EncodeCase{0xFFFF, "\xEF\xBF\xBF"},
                                           EncodeCase{0x10000, "\xF0\x90\x80\x80"},
                                           EncodeCase{0x1F600, "\xF0\x9F\x98\x80"},
                                           EncodeCase{0x10FFFF, "\xF4\x8F\xBF\xBF"}));

TEST(EncodeUtf8Test, EveryScalarValueDecodesBackToItself) {
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    // Surrogates are not scalar values and the decoder refuses their three-byte forms, so they
    // have no round trip.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    const std::string bytes = EncodeUtf8(codePoint);
    size_t length = 0;
    // With "z" after the character, the length has to come from the sequence itself and not from
    // where the text ends.
    const char32_t decoded = DecodeUtf8At(bytes + "z", 0, length);
    // ASSERT ends the test at the first mismatch; with EXPECT a broken range could report a
    // failure for each of its code points.
    ASSERT_EQ(static_cast<unsigned long>(decoded), static_cast<unsigned long>(codePoint));
    ASSERT_EQ(length, bytes.size()) << "U+" << std::hex << static_cast<unsigned long>(codePoint);
  }
}

// Both limit and length count bytes, not characters.
struct PrefixCase {
  const char* name;
  std::string text;
  size_t limit;
  size_t length;
};

void PrintTo(const PrefixCase& c, std::ostream* os) {
  *os << c.name;
}

class Utf8PrefixLengthTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8PrefixLengthTest, NeverEndsInsideACharacter) {
  const PrefixCase& c = GetParam();
  EXPECT_EQ(Utf8PrefixLength(c.text, c.limit), c.length);
}

// These are std::string so that the table can join them with +, and they stand before it because
// initialization within a file follows the order of definition.
const std::string kZhang = "\xE5\xBC\xA0";
const std::string kSan = "\xE4\xB8\x89";
const std::string kGrin = "\xF0\x9F\x98\x80";

// In SecondChineseCut the limit of 5 covers the first character's 3 bytes and only 2 of the
// second's, so the answer falls back to 3. Invalid bytes pull nothing back: in
// CutSequenceBytesOneEach, E5 BC is no whole character, so a limit of 3 may fall between the two
// bytes.
const PrefixCase kPrefixCases[] = {
    {"EmptyText", "", 5, 0},
    {"ZeroLimit", "abc", 0, 0},
    {"AsciiCut", "abc", 2, 2},
    {"AsciiWhole", "abc", 3, 3},
    {"LimitBeyondText", "abc", 100, 3},
    {"BeforeChinese", "a" + kZhang, 1, 1},
    {"OneByteIntoChinese", "a" + kZhang, 2, 1},
    {"TwoBytesIntoChinese", "a" + kZhang, 3, 1},
    {"ChineseWhole", "a" + kZhang, 4, 4},
    {"SecondChineseCut", kZhang + kSan, 5, 3},
    {"BothChinese", kZhang + kSan, 6, 6},
    {"FourByteCut", kGrin, 3, 0},
    {"FourByteWhole", kGrin, 4, 4},
    {"TwoByteCut", "\xC3\xA9\xC3\xA9", 3, 2},
    {"InvalidBytesOneEach", "\xFF\xFF\xFF", 2, 2},
    {"OverlongBytesOneEach", "\xC0\x80", 1, 1},
    {"CutSequenceBytesOneEach", "ab\xE5\xBC", 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Texts, Utf8PrefixLengthTest, ::testing::ValuesIn(kPrefixCases));

}  // namespace
}  // namespace velkor
