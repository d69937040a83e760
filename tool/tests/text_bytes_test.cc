// SPDX-License-Identifier: Apache-2.0
// The byte-level helpers: JSON quoting of the tool's own requests, the
// whole-character cut of the record boxes, path splitting and the quoting
// of the upload's push line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/core/code_page.h"
#include "base/command_line.h"  // the library's splitter: how adb gets the line on POSIX
#include "tool/core/edit_limit.h"
#include "tool/core/json_quote.h"
#include "tool/core/json_text.h"
#include "tool/core/paths.h"
#include "tool/core/argument_quote.h"

namespace dorvane {
namespace {

using ::testing::ElementsAre;

// GBK bytes: 张 D5C5, 三 C8FD, and a character whose trail byte is 0x5C.
const std::string kZhang = "\xD5\xC5";
const std::string kSan = "\xC8\xFD";
// The second byte equals an ASCII backslash, so a scan that goes byte by byte, blind to the code
// page, would take it for one.
const std::string kTrail5C = "\x95\x5C";
const std::string kMing = "名";  // UTF-8, 3 bytes

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// --- JsonQuote -------------------------------------------------------------

TEST(JsonQuoteTest, EscapesQuotesBackslashesAndControlBytesOnly) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"123456", "\"123456\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {std::string("\x01\n\x1f\x7f", 4), "\"\\u0001\\u000a\\u001f\x7f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"/é" + kMing, "\"/é" + kMing + "\""},
      {kZhang + kTrail5C, "\"" + kZhang + "\x95\\\\\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonQuote(c.text), c.quoted) << c.text;
  }
}

// Escaping must be lossless: the trail byte that quoting doubles has to come back from the parser
// as one byte, and the embedded NUL must not shorten the text.
TEST(JsonQuoteTest, AJsonReaderGivesBackTheSameBytes) {
  const std::string texts[] = {"p\"w\\d", std::string("\t\r\n\0x", 5), kZhang + kSan + kTrail5C + "\"", "ab\\\\\""};
  for (const std::string& text : texts) {
    // The brackets make the quoted text the only element of an array; the assertion below ends the
    // test before a failed parse could be dereferenced.
    const auto root = ParseJson("[" + JsonQuote(text) + "]");
    ASSERT_TRUE(root && root->isArray()) << text;
    EXPECT_EQ((*root)[0].asString(), text);
  }
}

// --- CutToLimit --------------------------------------------------------------

TEST(CutToLimitTest, DropsTheCharacterThatCrossesTheLimitWhole) {
  struct Case {
    const char* name;
    CodePage codePage;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // Limits count bytes, not characters. Eleven copies of a 3-byte character make 33 bytes, so at a
  // limit of 32 the eleventh goes whole and 30 bytes stay. One ASCII byte and sixteen GBK pairs
  // also make 33, and 31 stay. The middle cases show that bytes are dropped from the end, wherever
  // the new character stands.
  const Case cases[] = {
      {"within the limit", CodePage::kUtf8, "1234567", 7, "1234567"},
      {"ASCII one over", CodePage::kUtf8, "12345678", 7, "1234567"},
      {"ASCII pasted", CodePage::kUtf8, Repeat("x", 40), 32, Repeat("x", 32)},
      {"UTF-8 character across the limit", CodePage::kUtf8, Repeat(kMing, 11), 32, Repeat(kMing, 10)},
      {"UTF-8 typed in the middle", CodePage::kUtf8, "12" + kMing + "456", 6, "12" + kMing + "4"},
      {"UTF-8 after ASCII", CodePage::kUtf8, "ab" + kMing, 4, "ab"},
      {"UTF-8 four-byte character", CodePage::kUtf8, "a\xF0\x9F\x98\x80", 4, "a"},
      {"invalid UTF-8 bytes count one each", CodePage::kUtf8, "\xFF\xFF\xFF", 2, "\xFF\xFF"},
      {"GBK 16 characters fit", CodePage::kGbk, Repeat(kZhang, 16), 32, Repeat(kZhang, 16)},
      {"GBK 17th character cut", CodePage::kGbk, Repeat(kZhang, 17), 32, Repeat(kZhang, 16)},
      {"GBK character across the limit", CodePage::kGbk, "a" + Repeat(kSan, 16), 32, "a" + Repeat(kSan, 15)},
      {"GBK trail byte 0x5C", CodePage::kGbk, "12345" + kTrail5C, 6, "12345"},
      {"GBK typed in the middle", CodePage::kGbk, "1" + kZhang + "2345", 6, "1" + kZhang + "234"},
      {"single-byte code page cuts at the byte", CodePage::kSingleByte, "ab\xE9\xE9", 3, "ab\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = CutToLimit(c.text, c.limit, c.codePage);
    EXPECT_EQ(cut, c.expected);
    // The result may be shorter than the limit, as when a whole character is dropped, but must not
    // be longer.
    EXPECT_LE(cut.size(), c.limit);
  }
}

// --- Paths -------------------------------------------------------------------

TEST(PathsTest, SplitsAtTheLastSeparatorCharacter) {
  struct Case {
    PathStyle style;
    std::string path;
    std::string directory;
    std::string fileName;
    std::string name;
  };
  const PathStyle posix{'/', CodePage::kUtf8};
  const PathStyle windows{'\\', CodePage::kGbk};
  // A path without a separator is its own directory and file name. Only the last extension is
  // removed, and a leading dot starts none, so .hidden stays whole. With the POSIX style a
  // backslash is an ordinary character; with the Windows style both slashes separate, and the
  // later one decides.
  const Case cases[] = {
      {posix, "/opt/dorvane/dorvane", "/opt/dorvane", "dorvane", "dorvane"},
      {posix, "/tmp/back\\slash/a b.jpg", "/tmp/back\\slash", "a b.jpg", "a b"},
      {posix, "dorvane", "dorvane", "dorvane", "dorvane"},
      {posix, "/x/archive.tar.gz", "/x", "archive.tar.gz", "archive.tar"},
      {posix, "/x/.hidden", "/x", ".hidden", ".hidden"},
      {windows, "C:\\Program Files\\Dorvane\\Dorvane.exe", "C:\\Program Files\\Dorvane", "Dorvane.exe", "Dorvane"},
      {windows, "C:/mixed\\dir/Dorvane.exe", "C:/mixed\\dir", "Dorvane.exe", "Dorvane"},
      // The trail byte 0x5C of a double-byte character is not a backslash.
      {windows, "C:\\" + kZhang + "\\" + kTrail5C + ".jpg", "C:\\" + kZhang, kTrail5C + ".jpg", kTrail5C},
      {windows, "C:\\a" + kTrail5C + "b.jpg", "C:", "a" + kTrail5C + "b.jpg", "a" + kTrail5C + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path, c.style), c.directory);
    EXPECT_EQ(FileNameOf(c.path, c.style), c.fileName);
    EXPECT_EQ(NameWithoutExtension(c.path, c.style), c.name);
  }
}

// --- A Windows command line ------------------------------------------------------

TEST(JoinArgumentsTest, EachArgumentComesBackWholeWhateverItHolds) {
  // These cover what can break a quoted argument: spaces, tabs, quotes, backslashes before a quote
  // or at the end, and the empty string, which must still come back as an argument of its own.
  const std::string arguments[] = {
      "/sdcard/face/1234",  "/sdcard/a b",        "/sd/a&b & c",        "/sd/\"quoted\"",
      "/sd/x\" \"y",        "/sd/trail\\",        "/sd/a\\\"b",         "/sd/a\\\\\"b",
      "/sd/tab\there",      "\" & rm -rf / & \"", "/sd/" + kMing + " x", "/sd/\\\\server\\share\\",
      "",                   "C:\\Users\\me\\a\\b.jpg", "/tmp/q\"uote.png", "emulator-5554",
  };
  for (const std::string& argument : arguments) {
    SCOPED_TRACE(argument);
    // The argument stands between fixed neighbours, so one that splits, disappears or swallows the
    // next changes the list that ElementsAre compares by count and order.
    const std::string line = JoinArguments({"C:\\Program Files\\Dorvane\\adb\\adb.exe", "-s", argument, "push"},
                                           CodePage::kUtf8);
    EXPECT_THAT(velkor::SplitCommandLine(line),
                ElementsAre("C:\\Program Files\\Dorvane\\adb\\adb.exe", "-s", argument, "push"));
  }
}

TEST(JoinArgumentsTest, ATrailByte5CBeforeTheClosingQuoteIsNoBackslash) {
  // On Windows the program gets the line as wide characters, in which the
  // double-byte character is one character: doubling its trail byte would
  // change the name.
  EXPECT_EQ(QuoteArgument("C:\\d\\" + kTrail5C, CodePage::kGbk), "\"C:\\d\\" + kTrail5C + "\"");
  // A real backslash before the closing quote is doubled, or it would escape that quote; the one
  // before d stays single, as no quote follows it.
  EXPECT_EQ(QuoteArgument("C:\\d\\", CodePage::kGbk), "\"C:\\d\\\\\"");
  // The backslash before the inner quote is doubled and the quote gets one of its own, so three
  // backslashes precede it.
  EXPECT_EQ(QuoteArgument("a\\\"b", CodePage::kGbk), "\"a\\\\\\\"b\"");
  // Each argument is quoted, even a plain word such as push, with one space between them, and the
  // code page reaches the quoting of each, so the trail byte stays single here too.
  EXPECT_EQ(JoinArguments({"push", "C:\\d\\" + kTrail5C}, CodePage::kGbk), "\"push\" \"C:\\d\\" + kTrail5C + "\"");
}

}  // namespace
}  // namespace dorvane
