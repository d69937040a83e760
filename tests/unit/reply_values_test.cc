// SPDX-License-Identifier: Apache-2.0
// Reading members of an accepted reply: anything of the wrong type counts as
// absent, never as a fault.
#include "core/reply_values.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>

namespace velkor {
namespace {

// Parses a JSON text the way a test states a reply.
Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream stream(text);
  // An ASSERT cannot be used here because it returns without a value. After a parse error the test
  // is marked as failed but goes on with whatever root holds.
  EXPECT_TRUE(Json::parseFromStream(builder, stream, &root, &errors)) << text << ": " << errors;
  return root;
}

// ---- DataMember ---------------------------------------------------------

TEST(DataMemberTest, FindsAMemberOfTheDataObject) {
  const Json::Value reply = ParseJson(R"({"errCode":200,"data":{"width":1920,"user_no":"42","flag":false}})");
  const Json::Value* width = DataMember(reply, "width");
  // Fatal on null, because the next line dereferences the pointer.
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->asInt(), 1920);
  const Json::Value* userNo = DataMember(reply, "user_no");
  ASSERT_NE(userNo, nullptr);
  EXPECT_EQ(userNo->asString(), "42");
  // false is a value, not an absence.
  const Json::Value* flag = DataMember(reply, "flag");
  ASSERT_NE(flag, nullptr);
  EXPECT_TRUE(flag->isBool());
}

struct AbsentCase {
  const char* name;
  const char* reply;
};

void PrintTo(const AbsentCase& c, std::ostream* os) {
  *os << c.name;
}

class DataMemberAbsentTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(DataMemberAbsentTest, GivesNoMember) {
  const Json::Value reply = ParseJson(GetParam().reply);
  // A marker that is neither null nor ever dereferenced. It makes sure that the null seen below
  // came from DataMember and not from the initial value.
  const Json::Value* member = reinterpret_cast<const Json::Value*>(1);
  // JsonCpp throws when a member is looked up by name in a value such as a number or a string, so
  // the types must be checked before the lookup.
  ASSERT_NO_THROW(member = DataMember(reply, "width"));
  EXPECT_EQ(member, nullptr);
}

// "width" must be directly inside an object called "data". A copy at the top level, one inside an
// array or one spelled "Width" does not count. A null member is treated as missing, unlike the
// false member in the test above.
const AbsentCase kAbsentCases[] = {
    {"NoData", R"({"errCode":200})"},
    {"DataNull", R"({"errCode":200,"data":null})"},
    {"DataArray", R"({"errCode":200,"data":[{"width":1920}]})"},
    {"DataString", R"({"errCode":200,"data":"width"})"},
    {"DataNumber", R"({"errCode":200,"data":1920})"},
    {"DataTrue", R"({"errCode":200,"data":true})"},
    {"MemberMissing", R"({"errCode":200,"data":{"height":1080}})"},
    {"MemberNull", R"({"errCode":200,"data":{"width":null}})"},
    {"MemberOnlyAtTopLevel", R"({"errCode":200,"width":1920,"data":{}})"},
    {"NameCaseMatters", R"({"errCode":200,"data":{"Width":1920}})"},
    {"ReplyIsArray", R"([{"data":{"width":1920}}])"},
    {"ReplyIsNumber", "200"},
    {"ReplyIsNull", "null"},
};

INSTANTIATE_TEST_SUITE_P(Replies, DataMemberAbsentTest, ::testing::ValuesIn(kAbsentCases));

// ---- ValueAsText --------------------------------------------------------

struct TextCase {
  const char* name;
  std::string json;
  // Empty means that the value has no text form, which differs from holding an empty string.
  std::optional<std::string> text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class ValueAsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ValueAsTextTest, GivesTheValueAsText) {
  const TextCase& c = GetParam();
  // The value is parsed as the one element of an array and then copied out, since the array itself
  // is gone at the end of the statement.
  const Json::Value value = ParseJson("[" + c.json + "]")[0];
  std::optional<std::string> text;
  ASSERT_NO_THROW(text = ValueAsText(value));
  EXPECT_EQ(text, c.text) << "value: " << c.json;
}

// Strings keep their characters, so "007" keeps its zeros, and an escape gives the same text as
// the character written out. LargeInteger is 2^53 + 1, which a double cannot hold: a conversion
// through one would end in 2, not 3. Text stops at the first zero character, so a string that
// starts with one gives "" and not an absent value.
const TextCase kTextCases[] = {
    {"String", R"("ZFY0001")", "ZFY0001"},
    {"EmptyString", R"("")", ""},
    {"Utf8String", R"("张三")", "张三"},
    {"EscapedString", R"("\u5f20\u4e09")", "张三"},
    {"DigitsString", R"("007")", "007"},
    {"Integer", "42", "42"},
    {"Zero", "0", "0"},
    {"Negative", "-17", "-17"},
    {"LargeInteger", "9007199254740993", "9007199254740993"},
    {"Fraction", "1.5", "1.5"},
    {"True", "true", "true"},
    {"False", "false", "false"},
    {"Null", "null", std::nullopt},
    {"Object", R"({"a":1})", std::nullopt},
    {"EmptyObject", "{}", std::nullopt},
    {"Array", "[1,2]", std::nullopt},
    {"EmptyArray", "[]", std::nullopt},
    {"StringCutAtZero", R"("ab\u0000cd")", "ab"},
    {"StringStartingWithZero", R"("\u0000cd")", ""},
};

INSTANTIATE_TEST_SUITE_P(Values, ValueAsTextTest, ::testing::ValuesIn(kTextCases));

TEST(ValueAsTextTest, StringValueWithEmbeddedZeroIsCutThere) {
  const char bytes[] = {'1', '2', '\0', '3', '4'};
  // The constructor with two pointers keeps all five bytes. One that takes a C string would
  // already stop at the zero, and the cut in ValueAsText would go untested.
  const Json::Value value(bytes, bytes + sizeof bytes);
  EXPECT_EQ(ValueAsText(value), std::optional<std::string>("12"));
}

// ---- ValueAsWholeNumber -------------------------------------------------

struct NumberCase {
  const char* name;
  std::string json;
  std::optional<std::int32_t> number;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

class ValueAsWholeNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ValueAsWholeNumberTest, AcceptsOnlyWholeNumbersOf32Bits) {
  const NumberCase& c = GetParam();
  // Wrapped and copied as in the text cases, so that a bare number or word is read as an array
  // element.
  const Json::Value value = ParseJson("[" + c.json + "]")[0];
  std::optional<std::int32_t> number;
  ASSERT_NO_THROW(number = ValueAsWholeNumber(value));
  EXPECT_EQ(number, c.number) << "value: " << c.json;
}

// The value decides and not its spelling, so 1080.0 and 1.92e3 are whole numbers. Both ends of the
// 32-bit range are accepted and the next number outside each is refused. Wraps32BitsTo1920 is 2^32
// + 1920: keeping just the low 32 bits would turn it into a believable 1920. Strings of digits,
// booleans and null are refused although JsonCpp could convert some of them to a number.
const NumberCase kNumberCases[] = {
    {"Integer", "1920", 1920},
    {"Zero", "0", 0},
    {"RealWithoutFraction", "1080.0", 1080},
    {"Exponent", "1.92e3", 1920},
    {"Negative", "-5", -5},
    {"Largest", "2147483647", std::numeric_limits<std::int32_t>::max()},
    {"Smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"AboveLargest", "2147483648", std::nullopt},
    {"BelowSmallest", "-2147483649", std::nullopt},
    {"Wraps32BitsTo1920", "4294969216", std::nullopt},
    {"Huge", "1e10", std::nullopt},
    {"HugeUnsigned", "18446744073709551615", std::nullopt},
    {"Fraction", "200.5", std::nullopt},
    {"SmallFraction", "0.5", std::nullopt},
    {"DigitsString", R"("1920")", std::nullopt},
    {"True", "true", std::nullopt},
    {"False", "false", std::nullopt},
    {"Null", "null", std::nullopt},
    {"EmptyArray", "[]", std::nullopt},
    {"ArrayOfNumber", "[1920]", std::nullopt},
    {"EmptyObject", "{}", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Values, ValueAsWholeNumberTest, ::testing::ValuesIn(kNumberCases));

TEST(ValueAsWholeNumberTest, ValuesBuiltInCodeAreJudgedTheSameWay) {
  // The parser picks a stored type by itself; building values here fixes it, so the unsigned,
  // 64-bit and real forms are each tried.
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(Json::UInt(80))), 80);
  // One above the largest signed value. Cast straight to 32 signed bits it would turn negative, so
  // the range has to be checked first.
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(Json::UInt(2147483648u))), std::nullopt);
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(Json::Int64(-2147483649LL))), std::nullopt);
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(2147483647.0)), 2147483647);
  // A double holds 2147483647 and 2147483648 exactly, so the limit can be tested to the unit with
  // real values too.
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(2147483648.0)), std::nullopt);
  // Negative zero has no fraction and compares equal to 0, so it is accepted as plain zero.
  EXPECT_EQ(ValueAsWholeNumber(Json::Value(-0.0)), 0);
}

}  // namespace
}  // namespace velkor
