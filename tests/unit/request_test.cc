// SPDX-License-Identifier: Apache-2.0
// The request text sent to the recorder, the sequence number, and the rule
// that judges a reply.
#include "core/request.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <ostream>
#include <string>

namespace velkor {
namespace {

// A default Json::Value is null, not an object, so the type is given here. That is how a request
// can carry an object with no members, written as {}.
Json::Value Object() { return Json::Value(Json::objectValue); }

Json::Value LoginData(const std::string& password) {
  Json::Value data = Object();
  data["IDCode"] = password;
  return data;
}

// ---- BuildRequest -------------------------------------------------------

TEST(BuildRequestTest, RequestWithoutDataIsTheCompactEnvelope) {
  const std::string text = BuildRequest("GetIDCode", 4242, std::nullopt);
  // Without data the member is left out altogether, not written as null or {}. The line ends in a
  // single \n: 48 characters of JSON, then the newline.
  EXPECT_EQ(text, "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":4242}\n");
  EXPECT_EQ(text.size(), 48u + 1u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(BuildRequestTest, LoginRequestPutsDataFirst) {
  // The envelope is sorted by name, so "data" comes before "method", "request" and "seq" and leads
  // the text whenever it is present.
  EXPECT_EQ(BuildRequest("Init_Device", 1, LoginData("pw")),
            "{\"data\":{\"IDCode\":\"pw\"},\"method\":\"Init_Device\",\"request\":true,\"seq\":1}\n");
}

TEST(BuildRequestTest, EmptyPasswordIsAnEmptyString) {
  EXPECT_EQ(BuildRequest("Init_Device", 7, LoginData("")),
            "{\"data\":{\"IDCode\":\"\"},\"method\":\"Init_Device\",\"request\":true,\"seq\":7}\n");
}

TEST(BuildRequestTest, EmptyDataObjectIsWrittenAsEmptyObject) {
  EXPECT_EQ(BuildRequest("SetMSDC", 2, Object()), "{\"data\":{},\"method\":\"SetMSDC\",\"request\":true,\"seq\":2}\n");
}

TEST(BuildRequestTest, SequenceBoundsAreWrittenInDecimal) {
  EXPECT_EQ(BuildRequest("GetIDCode", 1, std::nullopt), "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":1}\n");
  EXPECT_EQ(BuildRequest("GetIDCode", 32768, std::nullopt),
            "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":32768}\n");
}

// The members go in out of order, so the expected text can only come from sorting by byte value.
// In Zone that gives A (0x41), _ (0x5F), a (0x61), b (0x62), then 0xC3. Comparing bytes as signed
// characters would put the 0xC3 name first instead.
TEST(BuildRequestTest, MembersAreInByteOrderAtEveryLevelWhateverTheInsertionOrder) {
  Json::Value nested = Object();
  nested["b"] = 1;
  nested["\xC3\xA9"] = 2;  // é: its first byte is above every ASCII byte
  nested["a"] = 3;
  nested["_"] = 4;
  nested["A"] = 5;
  Json::Value data = Object();
  data["user_no"] = "6";
  data["unit_no"] = "5";
  data["user_name"] = "4";
  data["unit_name"] = "3";
  data["serial"] = "2";
  data["password"] = "1";
  data["Zone"] = nested;
  EXPECT_EQ(BuildRequest("WriteZFYInfo", 300, data),
            "{\"data\":{\"Zone\":{\"A\":5,\"_\":4,\"a\":3,\"b\":1,\"\\u00e9\":2},"
            "\"password\":\"1\",\"serial\":\"2\",\"unit_name\":\"3\",\"unit_no\":\"5\","
            "\"user_name\":\"4\",\"user_no\":\"6\"},"
            "\"method\":\"WriteZFYInfo\",\"request\":true,\"seq\":300}\n");
}

TEST(BuildRequestTest, NumbersAndBooleansInDataAreWrittenBare) {
  Json::Value data = Object();
  // The integer keeps its sign and gets no quotes, while the digits in "password" stay a quoted
  // string: the type held by the Json::Value decides, not how the text looks.
  data["timeZone"] = -5;
  data["time"] = "2020-11-09 17:26:11";
  data["password"] = "123456";
  EXPECT_EQ(BuildRequest("SyncDevTime", 9, data),
            "{\"data\":{\"password\":\"123456\",\"time\":\"2020-11-09 17:26:11\",\"timeZone\":-5},"
            "\"method\":\"SyncDevTime\",\"request\":true,\"seq\":9}\n");
}

struct EscapeCase {
  const char* name;
  std::string password;  // as given, UTF-8
  std::string written;   // between the quotes of "IDCode"
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EscapeCase. A failure then shows the case by name instead of dumping the raw bytes of its
// strings.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class BuildRequestEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(BuildRequestEscapeTest, PasswordIsWrittenEscaped) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(BuildRequest("Init_Device", 5, LoginData(c.password)),
            "{\"data\":{\"IDCode\":\"" + c.written + "\"},\"method\":\"Init_Device\",\"request\":true,\"seq\":5}\n");
}

const EscapeCase kEscapeCases[] = {
    {"Ascii", "abc123", "abc123"},
    {"EAcute", "caf\xC3\xA9", "caf\\u00e9"},
    {"Chinese", "\xE4\xB8\xAD", "\\u4e2d"},
    {"ChineseName", "\xE5\xBC\xA0\xE4\xB8\x89", "\\u5f20\\u4e09"},
    {"EmojiAsSurrogatePair", "\xF0\x9F\x98\x80", "\\ud83d\\ude00"},
    {"HexDigitsAreLowerCase", "\xEF\xBF\xBD", "\\ufffd"},
    {"QuoteAndBackslash", "a\"b\\c", "a\\\"b\\\\c"},
    {"ShortEscapes", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
    {"OtherControlCharacters", std::string("\x01\x1f\x0b", 3), "\\u0001\\u001f\\u000b"},
    {"SlashAndDelAsTheyAre", "/\x7f", "/\x7f"},
};

// No name generator is given, so the tests are numbered by their place in the array. The readable
// case name reaches the output through PrintTo.
INSTANTIATE_TEST_SUITE_P(Passwords, BuildRequestEscapeTest, ::testing::ValuesIn(kEscapeCases));

// ---- TextsAreUtf8 -------------------------------------------------------
// Invalid bytes would reach the recorder as other characters, so a request
// holding them is refused before it is built.

struct TextCase {
  const char* name;
  std::string text;
  bool valid;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextsAreUtf8Test : public ::testing::TestWithParam<TextCase> {};

// Each text is tried in three places: as the root itself, inside an array two objects down, and as
// a member name. A check that looked only at values, or only at the top level, would fail one of
// them.
TEST_P(TextsAreUtf8Test, JudgesStringsAtEveryDepthAndMemberNames) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TextsAreUtf8(Json::Value(c.text)), c.valid);
  Json::Value nested = Object();
  // Indexing a missing member creates it, and append turns the null into an array. The number
  // comes first, so the walk has to pass a value that is not a string to reach the text at index
  // 1.
  nested["data"]["list"].append(1);
  nested["data"]["list"].append(c.text);
  EXPECT_EQ(TextsAreUtf8(nested), c.valid);
  Json::Value named = Object();
  named[c.text] = 1;
  EXPECT_EQ(TextsAreUtf8(named), c.valid);
}

// The overlong C0 AF would decode to 0x2F, a plain slash; ED A0 80 to the surrogate U+D800; F4 90
// 80 80 to 0x110000, one past the last code point. D5 opens a two-byte sequence, but C5 is no
// continuation byte. A correctly encoded U+FFFD is valid, so finding that character is no sign of
// bad input. The split literals keep the digit out of the hex escape: "\x802" would be read as one
// escape.
const TextCase kTextCases[] = {
    {"Empty", "", true},
    {"Ascii", "000001", true},
    {"Chinese", "\xE5\xBC\xA0\xE4\xB8\x89", true},
    {"EncodedReplacementCharacter", "\xEF\xBF\xBD", true},
    {"FourBytes", "\xF0\x9F\x98\x80", true},
    {"LoneContinuationBeforeDigit", "\x80" "2", false},
    {"LatinOneSerial", "\xD5\xC5\xFF" "1", false},
    {"GbkName", "\xD5\xC5\xC8\xFD", false},
    {"CutAtTheEnd", "ab\xE4\xB8", false},
    {"Overlong", "\xC0\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"AboveU10FFFF", "\xF4\x90\x80\x80", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextsAreUtf8Test, ::testing::ValuesIn(kTextCases));

// ---- AnswersAnotherRequest ----------------------------------------------
// A late reply names the earlier request's seq and is skipped; a reply
// that names none may be ours.

TEST(AnswersAnotherRequestTest, OnlyAnIntegerSeqOtherThanOursMarksAnotherRequest) {
  struct Case {
    const char* reply;
    bool another;
  };
  // Our number is 41 throughout. Only the integer 7 is another request's; the string "7", the real
  // 41.5, null and a missing seq name no request, and an array root has no members to ask for.
  const Case cases[] = {
      {"{\"errCode\":200,\"seq\":41}", false},
      {"{\"errCode\":200,\"seq\":7}", true},
      {"{\"errCode\":200}", false},
      {"{\"errCode\":200,\"seq\":\"7\"}", false},
      {"{\"errCode\":200,\"seq\":41.5}", false},
      {"{\"errCode\":200,\"seq\":null}", false},
      {"[41]", false},
  };
  for (const Case& c : cases) {
    auto root = ParseReply(c.reply);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(root.has_value()) << c.reply;
    EXPECT_EQ(AnswersAnotherRequest(*root, 41), c.another) << c.reply;
  }
}

// ---- NextSequenceNumber -------------------------------------------------

TEST(NextSequenceNumberTest, StaysWithinOneTo32768) {
  const std::int64_t start = 1600000000;  // September 2020
  // Both start at the opposite extreme, so the first number drawn replaces them.
  int lowest = std::numeric_limits<int>::max();
  int highest = std::numeric_limits<int>::min();
  for (std::int64_t second = start; second < start + 200000; ++second) {
    const int number = NextSequenceNumber(second);
    // Fatal checks end the test at the first number out of range instead of reporting up to 200000
    // failures.
    ASSERT_GE(number, 1) << "second " << second;
    ASSERT_LE(number, 32768) << "second " << second;
    lowest = std::min(lowest, number);
    highest = std::max(highest, number);
  }
  // Over so many seconds the whole range is used, both ends included.
  EXPECT_LE(lowest, 4);
  // The ends get a slack of three. 200000 draws over 32768 numbers are about six for each, so one
  // particular number may still be missed.
  EXPECT_GE(highest, 32765);
}

TEST(NextSequenceNumberTest, StaysWithinRangeForAnySecond) {
  // These include a negative second, the largest unsigned 32-bit value and the one after it, and
  // both ends of the 64-bit range, where careless arithmetic on the second would overflow or give
  // a negative remainder.
  const std::int64_t seconds[] = {0,
                                  -1,
                                  1,
                                  0xFFFFFFFFLL,
                                  0x100000000LL,
                                  4102444800LL,  // 2100-01-01
                                  std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t second : seconds) {
    const int number = NextSequenceNumber(second);
    EXPECT_GE(number, 1) << "second " << second;
    EXPECT_LE(number, 32768) << "second " << second;
  }
}

TEST(NextSequenceNumberTest, SameSecondGivesSameNumber) {
  for (std::int64_t second : {std::int64_t{0}, std::int64_t{1604913971}, std::int64_t{1609457400}}) {
    const int first = NextSequenceNumber(second);
    NextSequenceNumber(second + 1);  // a draw in between changes nothing
    EXPECT_EQ(NextSequenceNumber(second), first) << "second " << second;
  }
}

TEST(NextSequenceNumberTest, DependsOnTheSecond) {
  std::set<int> numbers;
  for (std::int64_t second = 1604913971; second < 1604913971 + 100; ++second) {
    numbers.insert(NextSequenceNumber(second));
  }
  // The set drops repeats. Different seconds may share a number, so up to ten repeats among the
  // hundred are allowed; a constant result would leave a size of 1.
  EXPECT_GE(numbers.size(), 90u);
}

TEST(NextSequenceNumberTest, LeavesTheHostsRandomGeneratorAlone) {
  std::srand(12345);
  // A braced list is evaluated from left to right, so the three draws are stored in the order the
  // generator gave them.
  const int expected[3] = {std::rand(), std::rand(), std::rand()};
  std::srand(12345);
  const int first = std::rand();
  // A call that drew from std::rand or reseeded it would shift the sequence, and the second or
  // third number would no longer match the undisturbed run above.
  NextSequenceNumber(1604913971);
  const int second = std::rand();
  NextSequenceNumber(1604913972);
  const int third = std::rand();
  EXPECT_EQ(first, expected[0]);
  EXPECT_EQ(second, expected[1]);
  EXPECT_EQ(third, expected[2]);
}

// ---- ParseReply, ReplyAccepted, CheckReply ------------------------------

struct ReplyCase {
  const char* name;
  std::string text;
  bool accepted;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(CheckReplyTest, JudgesTheReplyByItsErrCode) {
  const ReplyCase& c = GetParam();
  std::optional<Json::Value> root;
  // The assignment sits inside the macro so that an exception is reported as a failure of this
  // case while the result stays usable below.
  ASSERT_NO_THROW(root = CheckReply(c.text));
  EXPECT_EQ(root.has_value(), c.accepted) << "reply: " << c.text;
  if (root) {
    EXPECT_TRUE(root->isObject());
    EXPECT_EQ((*root)["errCode"].asInt(), 200);
  }
  // The two steps give the same verdict as CheckReply.
  std::optional<Json::Value> parsed;
  ASSERT_NO_THROW(parsed = ParseReply(c.text));
  // Stays false when parsing gives nothing, so a text that is not JSON counts as refused, as it
  // does in CheckReply.
  bool accepted = false;
  if (parsed) {
    ASSERT_NO_THROW(accepted = ReplyAccepted(*parsed));
  }
  EXPECT_EQ(accepted, c.accepted) << "reply: " << c.text;
}

// The code must be a number equal to 200, however written: 200.0 and 2e2 pass, "200" and true do
// not. 4294967496 is 2^32 + 200 and would look like 200 if cut to 32 bits; 1e300 fits no integer
// type. Only the first JSON value counts, so what follows it can neither rescue nor spoil a reply,
// and comments are skipped.
const ReplyCase kReplyCases[] = {
    {"Integer200", R"({"errCode":200})", true},
    {"Real200", R"({"errCode":200.0})", true},
    {"Exponent200", R"({"errCode":2e2})", true},
    {"WithOtherMembers", R"({"seq":17,"errCode":200,"data":{"battery":80}})", true},
    {"BlanksAround", " \r\n\t{ \"errCode\" : 200 }\n", true},
    {"String200", R"({"errCode":"200"})", false},
    {"Fraction", R"({"errCode":200.5})", false},
    {"Null", R"({"errCode":null})", false},
    {"Other", R"({"errCode":201})", false},
    {"Negative", R"({"errCode":-200})", false},
    {"Zero", R"({"errCode":0})", false},
    {"True", R"({"errCode":true})", false},
    {"ArrayMember", R"({"errCode":[200]})", false},
    {"ObjectMember", R"({"errCode":{"code":200}})", false},
    {"Missing", R"({"code":200})", false},
    {"NameCaseMatters", R"({"ErrCode":200})", false},
    {"InsideData", R"({"data":{"errCode":200}})", false},
    {"EmptyObject", "{}", false},
    {"AboveInt32", R"({"errCode":2147483648})", false},
    {"Wraps32BitsTo200", R"({"errCode":4294967496})", false},
    {"HugeReal", R"({"errCode":1e300})", false},
    {"ArrayRoot", "[200]", false},
    {"ArrayOfAcceptedObject", R"([{"errCode":200}])", false},
    {"NumberRoot", "200", false},
    {"StringRoot", R"("text")", false},
    {"NullRoot", "null", false},
    {"EmptyText", "", false},
    {"BlanksOnly", "  \n", false},
    {"NotJson", "errCode 200", false},
    {"CutShort", R"({"errCode":200)", false},
    {"FirstOfTwoAccepted", R"({"errCode":200}{"errCode":500})", true},
    {"FirstOfTwoRefused", R"({"errCode":500}{"errCode":200})", false},
    {"TrailingTextIgnored", R"({"errCode":200} and then some)", true},
    {"BlockCommentBefore", R"(/* reply */ {"errCode":200})", true},
    {"LineCommentBefore", "// reply\n{\"errCode\":200}", true},
    {"CommentInside", "{\"errCode\": /* ok */ 200}", true},
};

INSTANTIATE_TEST_SUITE_P(Replies, CheckReplyTest, ::testing::ValuesIn(kReplyCases));

// TEST does not use the fixture class of the same name, so there is no parameter here. By default
// jsoncpp stops at a nesting depth of 1000 by throwing, which 1001 just exceeds; the exception
// must not reach the caller.
TEST(CheckReplyTest, DeeplyNestedArraysAreRefusedWithoutAnException) {
  for (size_t depth : {1001u, 5000u, 100000u}) {
    const std::string closed = std::string(depth, '[') + std::string(depth, ']');
    const std::string open = std::string(depth, '[');
    for (const std::string& text : {closed, open}) {
      std::optional<Json::Value> root;
      ASSERT_NO_THROW(root = CheckReply(text)) << "depth " << depth;
      // An array root is refused at any depth, so the weight of this test lies in the absence of
      // an exception.
      EXPECT_FALSE(root.has_value());
      ASSERT_NO_THROW(ParseReply(text)) << "depth " << depth;
    }
  }
}

// The root holds an errCode of 200, so the refusal has to come from the nesting in "data". The
// text is otherwise complete: 5000 braces close the inner objects and one more closes the root.
TEST(CheckReplyTest, DeeplyNestedObjectInsideAcceptedReplyIsRefusedWithoutAnException) {
  std::string text = "{\"errCode\":200,\"data\":";
  for (int i = 0; i < 5000; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(5000, '}');
  text += "}";
  std::optional<Json::Value> root;
  ASSERT_NO_THROW(root = CheckReply(text));
  EXPECT_FALSE(root.has_value());
}

TEST(CheckReplyTest, InvalidUtf8InsideAStringDoesNotFail) {
  // FF and FE never occur in UTF-8, C3 is followed by a plain "(", and E4 B8 lacks its third byte.
  const std::string text = "{\"errCode\":200,\"data\":{\"user_name\":\"\xFF\xFE\xC3\x28\xE4\xB8\"}}";
  std::optional<Json::Value> root;
  ASSERT_NO_THROW(root = CheckReply(text));
  // The reader does not judge the bytes of a string: the reply stands.
  EXPECT_TRUE(root.has_value());
}

TEST(ParseReplyTest, ParsesAnyRootTypeAndRefusesWhatIsNotJson) {
  auto array = ParseReply("[200]");
  ASSERT_TRUE(array.has_value());
  EXPECT_TRUE(array->isArray());
  auto number = ParseReply("200");
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->asInt(), 200);
  // Parsing judges syntax only: an errCode of 500 still gives a root, and refusing it is left to
  // ReplyAccepted.
  auto object = ParseReply(R"({"errCode":500,"data":{"width":1920}})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ((*object)["data"]["width"].asInt(), 1920);
  EXPECT_FALSE(ParseReply("").has_value());
  EXPECT_FALSE(ParseReply("{").has_value());
  EXPECT_FALSE(ParseReply("nope").has_value());
}

TEST(ReplyAcceptedTest, RootsThatAreNotObjectsAreRefusedWithoutAnException) {
  Json::Value array(Json::arrayValue);
  array.append(200);
  // In jsoncpp, looking up a member by name in a number, string, boolean or array throws, so the
  // type of the root has to be settled before errCode is read.
  const Json::Value roots[] = {Json::Value(), Json::Value(200), Json::Value("200"), Json::Value(true), array};
  for (const Json::Value& root : roots) {
    // Starts as true, the opposite of the expected verdict, so only a real answer of false can
    // pass.
    bool accepted = true;
    ASSERT_NO_THROW(accepted = ReplyAccepted(root));
    EXPECT_FALSE(accepted);
  }
}

TEST(ReplyAcceptedTest, UnsignedAndRealValuesOf200Count) {
  Json::Value unsignedCode = Object();
  // The stored type differs from the signed integer that parsing "200" yields, yet the value is
  // the same and has to count.
  unsignedCode["errCode"] = Json::UInt(200);
  EXPECT_TRUE(ReplyAccepted(unsignedCode));
  Json::Value realCode = Object();
  realCode["errCode"] = 200.0;
  EXPECT_TRUE(ReplyAccepted(realCode));
  Json::Value bigCode = Object();
  bigCode["errCode"] = Json::Int64(4294967296LL + 200);
  EXPECT_FALSE(ReplyAccepted(bigCode));
}

}  // namespace
}  // namespace velkor
