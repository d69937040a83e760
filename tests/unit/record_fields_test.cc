// SPDX-License-Identifier: Apache-2.0
// The fixed-width text fields of the personnel record.
#include "base/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velkor {
namespace {

// Checks how text enters and leaves fixed-width, zero-filled fields, and how it is shortened when
// a conversion changes its length. FillField must keep whole UTF-8 characters within the width
// less one byte, and FieldText must read back up to the first zero or the full width.
// ConvertWithin is driven with small fake converters, so that each expected cut can be counted by
// hand. The sample characters here have three and four bytes, which places the cuts inside a
// character.
const std::string kZhang = "\xE5\xBC\xA0";     // 张, 3 bytes
const std::string kSan = "\xE4\xB8\x89";       // 三, 3 bytes
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// ---- FieldText ----------------------------------------------------------

TEST(FieldTextTest, EndsAtTheFirstZeroByte) {
  // The letters after the first zero are leftovers that must not show up in the result.
  const char field[8] = {'a', 'b', 'c', '\0', 'd', 'e', 'f', '\0'};
  EXPECT_EQ(FieldText(field, sizeof field), "abc");
}

TEST(FieldTextTest, EmptyWhenTheFieldBeginsWithZero) {
  const char field[8] = {'\0', 'x', 'y', 'z', '\0', '\0', '\0', '\0'};
  EXPECT_EQ(FieldText(field, sizeof field), "");
}

TEST(FieldTextTest, FullFieldIsReadWholeAndNotIntoItsNeighbour) {
  // serial (8) directly followed by user_no (7), as in the record.
  const char record[15] = {'Z', 'F', 'Y', '0', '0', '0', '0', '1', '4', '2', '\0', '\0', '\0', '\0', '\0'};
  // All eight bytes of the serial are non-zero, so the width alone stops the read. A read that
  // looked for a zero would run on and give "ZFY0000142".
  EXPECT_EQ(FieldText(record, 8), "ZFY00001");
  EXPECT_EQ(FieldText(record + 8, 7), "42");
}

TEST(FieldTextTest, KeepsBytesOfAnyValue) {
  // These high bytes are not valid UTF-8, yet they must come back unchanged: reading a field does
  // no decoding.
  const char field[6] = {'\xD5', '\xC5', '\xC8', '\xFD', '\0', '\x7F'};
  EXPECT_EQ(FieldText(field, sizeof field), "\xD5\xC5\xC8\xFD");
}

// ---- FillField ----------------------------------------------------------

struct FillCase {
  const char* name;
  size_t width;
  std::string text;
  std::string stored;  // the bytes before the zero fill
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

// The field sits between guard bytes and starts full of 'x', so that a
// missing zero fill or a write past either end shows.
class FillFieldTest : public ::testing::TestWithParam<FillCase> {
 protected:
  static constexpr size_t kGuard = 16;
  static constexpr char kGuardByte = '\xA5';

  std::vector<char> MakeBuffer(size_t width) {
    // For width 8 the buffer has 40 bytes: 16 guards, the field at offsets 16 to 23, and 16 guards
    // again.
    std::vector<char> buffer(kGuard + width + kGuard, kGuardByte);
    std::memset(buffer.data() + kGuard, 'x', width);
    return buffer;
  }

  void ExpectGuardsIntact(const std::vector<char>& buffer, size_t width) {
    for (size_t i = 0; i < kGuard; ++i) {
      EXPECT_EQ(buffer[i], kGuardByte) << "byte " << i << " before the field";
      EXPECT_EQ(buffer[kGuard + width + i], kGuardByte) << "byte " << i << " after the field";
    }
  }
};

TEST_P(FillFieldTest, ZeroFillsThenCopiesWholeCharactersUpToWidthLessOne) {
  const FillCase& c = GetParam();
  // Checks the table itself. A stored text as long as the width would leave no room for the
  // closing zero, and the resize below would hide that.
  ASSERT_LT(c.stored.size(), c.width);
  std::vector<char> buffer = MakeBuffer(c.width);
  FillField(buffer.data() + kGuard, c.width, c.text);

  std::string expected = c.stored;
  // The expected text is padded to the full width, so the comparison covers every byte of the zero
  // fill and not just the text.
  expected.resize(c.width, '\0');
  EXPECT_EQ(std::string(buffer.data() + kGuard, c.width), expected);
  ExpectGuardsIntact(buffer, c.width);
}

// The limit is the width less one. Width 33 leaves 32 bytes: ten three-byte characters take 30, so
// an eleventh is dropped while two letters still fit. Width 7 leaves 6: "123" and one such
// character fill it exactly, but "1234" and the same character need 7, so the character goes as a
// whole. Bytes that are not UTF-8 count as one character each, and width 1 has room for the zero
// alone.
const FillCase kFillCases[] = {
    {"ShortText", 8, "ABC", "ABC"},
    {"EmptyText", 8, "", ""},
    {"WidthLessOneFits", 8, "1234567", "1234567"},
    {"FullWidthIsCut", 8, "12345678", "1234567"},
    {"LongTextIsCut", 8, "1234567890", "1234567"},
    {"TwentyCharactersInUnitNo", 13, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKL"},
    {"ElevenChineseCharactersKeepTen", 33, Repeat(kZhang, 11), Repeat(kZhang, 10)},
    {"TenChineseAndTwoLettersFit", 33, Repeat(kZhang, 10) + "ab", Repeat(kZhang, 10) + "ab"},
    {"TenChineseAndThreeLettersLoseOne", 33, Repeat(kZhang, 10) + "abc", Repeat(kZhang, 10) + "ab"},
    {"ChineseEndingExactlyAtTheLimit", 7, "123" + kZhang, "123" + kZhang},
    {"ChineseOneByteOverTheLimit", 7, "1234" + kZhang, "1234"},
    {"ChineseTwoBytesOverTheLimit", 7, "12345" + kZhang, "12345"},
    {"FourByteCharacterNotSplit", 13, "abcdefghi" + kGrin, "abcdefghi"},
    {"FourByteCharactersFit", 13, Repeat(kGrin, 3), Repeat(kGrin, 3)},
    {"MixedName", 8, "Li " + kSan + kZhang, "Li " + kSan},
    {"InvalidBytesCountOneEach", 8, std::string(10, '\xFF'), std::string(7, '\xFF')},
    {"WidthOneHoldsNothing", 1, "abc", ""},
};

INSTANTIATE_TEST_SUITE_P(Fields, FillFieldTest, ::testing::ValuesIn(kFillCases));

TEST(FillFieldThenFieldTextTest, TextComesBackAsStored) {
  // Left uninitialised on purpose of the check: the six bytes of the name read back alone only if
  // FillField writes the zero after them.
  char field[33];
  const std::string name = kZhang + kSan;
  FillField(field, sizeof field, name);
  EXPECT_EQ(FieldText(field, sizeof field), name);
}

// ---- ConvertWithin ------------------------------------------------------

// A stand-in code page: ASCII stays one byte, every other character becomes
// two bytes, like a double-byte code page. Records what it was given.
struct FakeCodePage {
  std::vector<std::string> given;
  std::string operator()(const std::string& character) {
    given.push_back(character);
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) return character;
    // The digit is the character's position in the text, since ASCII characters are recorded and
    // counted too. For "a", a Chinese character and "b" the results are "a", "#2" and "b".
    return "#" + std::to_string(given.size() % 10);
  }
};

TEST(ConvertWithinTest, EveryCharacterDoubled) {
  auto doubled = [](const std::string& character) { return character + character; };
  EXPECT_EQ(ConvertWithin("abcdef", 0, doubled), "");
  EXPECT_EQ(ConvertWithin("abcdef", 1, doubled), "");
  // Two doubled letters use 4 of the 5 bytes. The third would bring the total to 6, so one byte
  // stays unused.
  EXPECT_EQ(ConvertWithin("abcdef", 5, doubled), "aabb");
  EXPECT_EQ(ConvertWithin("abcdef", 6, doubled), "aabbcc");
  EXPECT_EQ(ConvertWithin("abcdef", 12, doubled), "aabbccddeeff");
  EXPECT_EQ(ConvertWithin("abcdef", 100, doubled), "aabbccddeeff");
  EXPECT_EQ(ConvertWithin("", 10, doubled), "");
}

TEST(ConvertWithinTest, ConverterIsGivenWholeCharacters) {
  FakeCodePage codePage;
  const std::string text = "a" + kZhang + kGrin + "b" + kSan;
  // std::ref makes the calls reach this very object. If the converter were copied, the record
  // would be kept in the copy and given would stay empty here.
  ConvertWithin(text, 100, std::ref(codePage));
  EXPECT_EQ(codePage.given, (std::vector<std::string>{"a", kZhang, kGrin, "b", kSan}));
}

TEST(ConvertWithinTest, DoubleByteCharacterIsNeverCutInHalf) {
  // a(1) 张(2) b(1) 三(2): 6 bytes converted in all.
  const std::string text = "a" + kZhang + "b" + kSan;
  // Each call gets a fresh converter, so the digits start again from the first character. With
  // limit 5, "a#2b" uses 4 bytes and the last character needs 2 more, so it is left out whole.
  EXPECT_EQ(ConvertWithin(text, 6, FakeCodePage()), "a#2b#4");
  EXPECT_EQ(ConvertWithin(text, 5, FakeCodePage()), "a#2b");
  EXPECT_EQ(ConvertWithin(text, 4, FakeCodePage()), "a#2b");
  EXPECT_EQ(ConvertWithin(text, 3, FakeCodePage()), "a#2");
  EXPECT_EQ(ConvertWithin(text, 2, FakeCodePage()), "a");
}

TEST(ConvertWithinTest, StopsAtTheFirstCharacterThatDoesNotFit) {
  // Keeping a later, shorter character would drop one from the middle.
  EXPECT_EQ(ConvertWithin(kZhang + "a", 1, FakeCodePage()), "");
}

TEST(ConvertWithinTest, InvalidBytesAreGivenOneAtATime) {
  FakeCodePage codePage;
  // The literal is in two pieces because an "a" directly after \xFF would be read as part of the
  // hex escape. The last two bytes begin a three-byte character that never ends, so they are
  // passed on singly.
  ConvertWithin("\xFF" "a\xE5\xBC", 100, std::ref(codePage));
  EXPECT_EQ(codePage.given, (std::vector<std::string>{"\xFF", "a", "\xE5", "\xBC"}));
}

}  // namespace
}  // namespace velkor
