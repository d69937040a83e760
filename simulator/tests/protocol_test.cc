// SPDX-License-Identifier: Apache-2.0
#include "protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace recsim {
namespace {

using Kind = Frame::Kind;

// Checks the text protocol in both directions: bytes to frames, frames to requests, and replies
// back to bytes. LineFramer collects what Feed receives and releases a message at a line feed, or
// earlier when another JSON object starts behind a complete one. A last object without a line end
// stays pending until the caller takes it with TakeUnterminated. ParseRequest reports errors in
// its result so that a reply can still be made, and the writer tests fix the exact bytes of such
// replies, including padding and length prefix.
struct Expected {
  Kind kind;
  std::string text;
  bool crlf;
};

// Each entry of reads is one call of Feed; frames lists what all the calls together must return,
// in order.
struct FramingCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<Expected> frames;
};

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, SplitsIntoMessages) {
  const FramingCase& c = GetParam();
  // One framer serves all the reads of a case, because an unfinished message has to survive from
  // one Feed to the next.
  LineFramer framer;
  std::vector<Frame> frames;
  for (const std::string& read : c.reads) {
    for (Frame& f : framer.Feed(read)) frames.push_back(std::move(f));
  }
  // Stops the test on a mismatch, since the loop below indexes both vectors with the same i.
  ASSERT_EQ(frames.size(), c.frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].kind, c.frames[i].kind);
    EXPECT_EQ(frames[i].text, c.frames[i].text);
    EXPECT_EQ(frames[i].crlf, c.frames[i].crlf);
  }
}

// A complete object is split off only when the next "{" arrives; until then a line end could still
// follow it. In "WhiteSpaceBetweenObjectsBelongsToNeither" the "{" of the third read releases
// {"a":1}, and the space, CR and tab between are dropped. Any other text after the object, like
// the x in {"a":1}x{"b":2}, makes everything up to the LF one line. The zero byte case gives its
// lengths explicitly because a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramingTest,
    ::testing::Values(
        FramingCase{"Lf", {"{\"a\":1}\n"}, {{Kind::kLine, "{\"a\":1}", false}}},
        FramingCase{"CrLf", {"{\"a\":1}\r\n"}, {{Kind::kLine, "{\"a\":1}", true}}},
        FramingCase{"CoalescedInOneRead",
                    {"A\nB\r\nC\n"},
                    {{Kind::kLine, "A", false},
                     {Kind::kLine, "B", true},
                     {Kind::kLine, "C", false}}},
        FramingCase{"SplitAcrossReadsWithCrAndLfApart",
                    {"{\"me", "thod\":1", "}\r", "\n"},
                    {{Kind::kLine, "{\"method\":1}", true}}},
        FramingCase{"CrInsideLineIsContent", {"a\rb\n"}, {{Kind::kLine, "a\rb", false}}},
        FramingCase{"NoLineEndYet", {"{\"a\":1}"}, {}},
        FramingCase{"EmptyLine", {"\n"}, {{Kind::kLine, "", false}}},
        FramingCase{"ZeroByteKept",
                    {std::string("a\0b\n", 4)},
                    {{Kind::kLine, std::string("a\0b", 3), false}}},
        // The raw console's request has no line end; the library's
        // heartbeat may follow it before the quiet time is over, in the
        // next read or in the same one.
        FramingCase{"UnterminatedRequestThenHeartbeatInTwoReads",
                    {"{\"method\":\"GetIDCode\",\"seq\":1,\"request\":true,\"data\":{}}",
                     "{\"method\":\"heartbeat\"}\r\n"},
                    {{Kind::kUnterminated,
                      "{\"method\":\"GetIDCode\",\"seq\":1,\"request\":true,\"data\":{}}", false},
                     {Kind::kLine, "{\"method\":\"heartbeat\"}", true}}},
        FramingCase{"UnterminatedRequestThenHeartbeatInOneRead",
                    {"{\"method\":\"GetIDCode\",\"seq\":1}{\"method\":\"heartbeat\"}\r\n"},
                    {{Kind::kUnterminated, "{\"method\":\"GetIDCode\",\"seq\":1}", false},
                     {Kind::kLine, "{\"method\":\"heartbeat\"}", true}}},
        FramingCase{"WhiteSpaceBetweenObjectsBelongsToNeither",
                    {"{\"a\":1}", " \r", "\t{", "\"b\":2}\r\n"},
                    {{Kind::kUnterminated, "{\"a\":1}", false},
                     {Kind::kLine, "{\"b\":2}", true}}},
        FramingCase{"ObjectsBackToBackTheLastWaits",
                    {"{\"a\":{\"x\":[{}]}}{\"b\":2}{\"c\":3}"},
                    {{Kind::kUnterminated, "{\"a\":{\"x\":[{}]}}", false},
                     {Kind::kUnterminated, "{\"b\":2}", false}}},
        FramingCase{"BracesInsideStringsEndNothing",
                    {"{\"a\":\"}{\\\"}{\"}\n"},
                    {{Kind::kLine, "{\"a\":\"}{\\\"}{\"}", false}}},
        FramingCase{"TextAfterObjectKeepsTheLineWhole",
                    {"{\"a\":1}x{\"b\":2}\n", "[1]{\"c\":3}\n"},
                    {{Kind::kLine, "{\"a\":1}x{\"b\":2}", false},
                     {Kind::kLine, "[1]{\"c\":3}", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a limit of 8 bytes per line.
class LongLineTest : public ::testing::Test {
 protected:
  LineFramer framer_{8};
};

TEST_F(LongLineTest, LineOfExactlyTheLimitPassesEvenWithCrArrivingFirst) {
  // Nine bytes are waiting against a limit of eight, but the CR may belong to the line end.
  // Counting it at once would refuse a line that is exactly long enough.
  EXPECT_TRUE(framer_.Feed("12345678\r").empty());
  auto frames = framer_.Feed("\n");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].kind, Kind::kLine);
  EXPECT_EQ(frames[0].text, "12345678");
}

TEST_F(LongLineTest, OverLimitInOneReadIsReportedOnce) {
  // The LF inside the same read ends the skipping, so "ok" comes through as an ordinary line.
  auto frames = framer_.Feed("123456789\nok\n");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, Kind::kTooLong);
  EXPECT_EQ(frames[1].kind, Kind::kLine);
  EXPECT_EQ(frames[1].text, "ok");
}

TEST_F(LongLineTest, ObjectsSplitApartCountTowardsTheLimitEachOnItsOwn) {
  // Each object is 7 bytes and the two together are 14. The count has to restart when the first
  // one is split off, or the second would push the line over 8.
  auto frames = framer_.Feed("{\"a\":1}{\"b\":2}\r\n");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, Kind::kUnterminated);
  EXPECT_EQ(frames[0].text, "{\"a\":1}");
  EXPECT_EQ(frames[1].kind, Kind::kLine);
  EXPECT_EQ(frames[1].text, "{\"b\":2}");
}

TEST_F(LongLineTest, NoObjectIsSplitOffTheSkippedRestOfALongLine) {
  // The ninth digit exceeds the limit, and from there up to the next LF everything is dropped,
  // objects included.
  auto frames = framer_.Feed("123456789{\"a\":1}{\"b\":2}");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].kind, Kind::kTooLong);
  EXPECT_FALSE(framer_.PendingIsCompleteObject());
  // The first {} still belongs to the long line and goes with it. The LF ends the skipping, so
  // only the second {} is pending.
  frames = framer_.Feed("{}\n{}");
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(framer_.PendingIsCompleteObject());
}

TEST_F(LongLineTest, OverLimitIsReportedAtOnceAndTheRestSkippedUpToLf) {
  auto frames = framer_.Feed("123456789");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].kind, Kind::kTooLong);
  // Reporting the long line also drops its bytes, so a sender that never ends a line cannot make
  // the buffer grow.
  EXPECT_EQ(framer_.pending_size(), 0u);
  EXPECT_TRUE(framer_.Feed("more of the same line").empty());
  EXPECT_LE(framer_.pending_size(), 8u);
  // "tail" is the end of the long line and yields no second report; normal framing starts again
  // after its LF.
  frames = framer_.Feed("tail\r\nnext\n");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].kind, Kind::kLine);
  EXPECT_EQ(frames[0].text, "next");
}

struct ObjectCase {
  const char* text;
  bool complete;
};

class CompleteObjectTest : public ::testing::TestWithParam<ObjectCase> {};

// Tests the function that judges a whole text at once; the same cases are then used for the
// framer's running judgement.
TEST_P(CompleteObjectTest, Judges) {
  EXPECT_EQ(IsCompleteJsonObject(GetParam().text), GetParam().complete)
      << GetParam().text;
}

// The framer follows the waiting bytes as they come; fed one byte at a time
// it must judge them as the whole text is judged (unless it split an object
// off, which "{} {}" makes it do).
TEST_P(CompleteObjectTest, FramerJudgesTheSameByteByByte) {
  LineFramer framer;
  std::size_t frames = 0;
  for (char c : std::string(GetParam().text)) {
    // The view points at the loop variable and is valid only during this call, so the framer
    // cannot rely on it later.
    frames += framer.Feed(std::string_view(&c, 1)).size();
  }
  // For "{} {}" the second "{" splits off the first object and leaves a complete {} pending. The
  // frame count of 1 turns the result to false, in line with the judgement of the whole text.
  EXPECT_EQ(framer.PendingIsCompleteObject() && frames == 0, GetParam().complete)
      << GetParam().text;
}

// White space around the object is allowed, other text is not. Braces inside strings do not count,
// nor does an escaped quote end a string. Brackets must match by kind, so {"a":[1} is incomplete
// although it ends in a brace.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteObjectTest,
    ::testing::Values(ObjectCase{"{}", true},
                      ObjectCase{" {\"a\":[1,{\"b\":{}}]} \r", true},
                      ObjectCase{"{\"a\":\"}\"}", true},
                      ObjectCase{"{\"a\":\"\\\"}\"}", true},
                      ObjectCase{"{\"a\":\"}", false},
                      ObjectCase{"{\"a\":1", false},
                      ObjectCase{"{\"a\":[1}", false},
                      ObjectCase{"[1]", false},
                      ObjectCase{"{} {}", false},
                      ObjectCase{"x{}", false},
                      ObjectCase{"}{", false},
                      ObjectCase{"", false}));

TEST(UnterminatedTest, TakenOnlyWhenComplete) {
  LineFramer framer;
  EXPECT_TRUE(framer.Feed("{\"method\":\"GetIDCode\"").empty());
  EXPECT_FALSE(framer.PendingIsCompleteObject());
  // A refused take must leave the pending bytes in place, because the next Feed completes this
  // same object.
  EXPECT_FALSE(framer.TakeUnterminated());
  // The object is complete now, yet Feed returns nothing: no line end and no further object has
  // come. Releasing it is up to the caller.
  EXPECT_TRUE(framer.Feed(",\"seq\":1}").empty());
  auto frame = framer.TakeUnterminated();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->kind, Kind::kUnterminated);
  EXPECT_EQ(frame->text, "{\"method\":\"GetIDCode\",\"seq\":1}");
  EXPECT_EQ(framer.pending_size(), 0u);
}

// Compares the text itself and not its JSON meaning. One extra space or an added seq makes it an
// ordinary message, and so does a line that ends in LF without CR.
TEST(HeartbeatTest, OnlyTheExactTextWithCrLf) {
  struct Case {
    std::string bytes;
    bool heartbeat;
  };
  const Case cases[] = {
      {"{\"method\":\"heartbeat\"}\r\n", true},
      {"{\"method\":\"heartbeat\"}\n", false},
      {"{ \"method\":\"heartbeat\"}\r\n", false},
      {"{\"method\":\"heartbeat\",\"seq\":1}\r\n", false},
      {"{\"method\":\"Heartbeat\"}\r\n", false},
  };
  for (const Case& c : cases) {
    LineFramer framer;
    auto frames = framer.Feed(c.bytes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IsExactHeartbeat(frames[0]), c.heartbeat) << c.bytes;
  }
}

// A null seq means that the request had none that can be echoed. Success is error 0 here, not the
// 200 used in replies.
struct ParseCase {
  const char* name;
  std::string text;
  int error;
  std::string method;
  Json::Value seq;
};

class ParseRequestTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRequestTest, Reads) {
  const ParseCase& c = GetParam();
  const Request r = ParseRequest(c.text);
  EXPECT_EQ(r.error, c.error) << r.error_msg;
  EXPECT_EQ(r.method, c.method);
  EXPECT_EQ(r.seq, c.seq);
  if (r.error != 0) {
    EXPECT_FALSE(r.error_msg.empty());
  }
}

// As much as possible is kept from a bad request: with data of the wrong type the method is still
// reported, and with no method the seq is. Text after the object leaves both unset. A seq of "7"
// is no error; it is just not echoed. The 100000 open brackets exceed the nesting limit at which
// JsonCpp's reader throws, and that must come back as kBadRequest.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRequestTest,
    ::testing::Values(
        ParseCase{"LibraryForm",
                  "{\"data\":{\"IDCode\":\"1\"},\"method\":\"Init_Device\","
                  "\"request\":true,\"seq\":4242}",
                  0, "Init_Device", 4242},
        ParseCase{"NoData", "{\"method\":\"GetIDCode\",\"seq\":1}", 0,
                  "GetIDCode", 1},
        ParseCase{"SeqNotIntegerIsNotEchoed", "{\"method\":\"X\",\"seq\":\"7\"}",
                  0, "X", Json::Value()},
        ParseCase{"NotJson", "hello", kBadRequest, "", Json::Value()},
        ParseCase{"Array", "[1,2]", kBadRequest, "", Json::Value()},
        ParseCase{"String", "\"GetIDCode\"", kBadRequest, "", Json::Value()},
        ParseCase{"MethodMissingSeqStillEchoed", "{\"seq\":5}", kBadRequest, "",
                  5},
        ParseCase{"MethodNotString", "{\"method\":5}", kBadRequest, "",
                  Json::Value()},
        ParseCase{"DataNotObject", "{\"method\":\"X\",\"data\":[]}",
                  kBadRequest, "X", Json::Value()},
        ParseCase{"TextAfterObject", "{\"method\":\"X\"} {}", kBadRequest, "",
                  Json::Value()},
        ParseCase{"Comment", "{\"method\":\"X\"}//c", kBadRequest, "",
                  Json::Value()},
        ParseCase{"DeepNestingDoesNotThrow", std::string(100000, '['),
                  kBadRequest, "", Json::Value()},
        ParseCase{"Empty", "", kBadRequest, "", Json::Value()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LengthPrefixTest, BigEndianModulo65536) {
  struct Case {
    std::size_t size;
    unsigned char high;
    unsigned char low;
  };
  // 1498 is 5 * 256 + 218, which gives 0x05 and 0xDA. Sizes from 65536 on wrap around: 70000 -
  // 65536 is 4464, or 0x1170, so the prefix alone cannot tell 70000 from 4464.
  const Case cases[] = {{0, 0, 0},          {1, 0, 1},       {255, 0, 255},
                        {256, 1, 0},        {1498, 0x05, 0xDA},
                        {65535, 0xFF, 0xFF}, {65536, 0, 0},   {70000, 0x11, 0x70}};
  for (const Case& c : cases) {
    const std::string prefix = LengthPrefix(c.size);
    ASSERT_EQ(prefix.size(), 2u);
    // Plain char may be signed, and 0xDA would then compare as a negative number without the cast.
    EXPECT_EQ(static_cast<unsigned char>(prefix[0]), c.high) << c.size;
    EXPECT_EQ(static_cast<unsigned char>(prefix[1]), c.low) << c.size;
  }
}

TEST(FrameReplyTest, PrefixThenTextWithoutLineEnd) {
  // The text is 15 bytes, hence 0x0F; the prefix does not count its own two bytes. Its length is
  // given to std::string because the first byte is zero.
  EXPECT_EQ(FrameReply("{\"errCode\":200}", true),
            std::string("\x00\x0F", 2) + "{\"errCode\":200}");
  EXPECT_EQ(FrameReply("{}", false), "{}");
}

TEST(WriteJsonTest, CompactAndTextsAsReceived) {
  Json::Value v(Json::objectValue);
  v["utf8"] = "测试";
  v["gbk"] = std::string("\xD5\xC5\xC8\xFD");  // not UTF-8: copied unchanged
  v["ctl"] = "a\"b\\c\n";
  // Members come out sorted by name, not in the order they were set. Only the quote, the backslash
  // and the line feed are escaped; bytes above 0x7F pass through, so GBK text is not altered.
  EXPECT_EQ(WriteJson(v),
            "{\"ctl\":\"a\\\"b\\\\c\\n\",\"gbk\":\"\xD5\xC5\xC8\xFD\","
            "\"utf8\":\"测试\"}");
}

TEST(PaddedJsonTest, ExactSizeOrUnpaddedWhenTooSmall) {
  const Json::Value reply =
      MakeReply(200, "GetZFYInfo", 7, Json::Value("测试"), "");
  const std::size_t natural = WriteJson(reply).size();
  // The empty pad member with its comma costs 9 bytes, so a reply cannot be padded to a size
  // between natural + 1 and natural + 8.
  const std::size_t with_empty_pad = natural + std::string(",\"pad\":\"\"").size();
  for (std::size_t size : {std::size_t{1498}, with_empty_pad, natural,
                           std::size_t{10}}) {
    SCOPED_TRACE(size);
    const std::string text = WritePaddedJson(reply, size);
    Json::Value parsed;
    ASSERT_TRUE(Json::Reader().parse(text, parsed)) << text;
    EXPECT_EQ(parsed["errCode"], 200);
    EXPECT_EQ(parsed["data"], "测试");
    // At exactly with_empty_pad the member is present with no filler; at 1498 the filler makes up
    // the rest. For natural and for 10 the reply is written unpadded, even though it is longer
    // than 10 bytes: it is not cut.
    if (size >= with_empty_pad) {
      EXPECT_EQ(text.size(), size);
      EXPECT_EQ(parsed["pad"].asString(), std::string(size - with_empty_pad, 'x'));
    } else {
      EXPECT_EQ(text, WriteJson(reply));
    }
  }
}

TEST(MakeReplyTest, MembersOnlyWhenKnown) {
  // An empty method, a null seq, null data and an empty msg are left out altogether and not
  // written as empty or null members. The second reply shows the reverse, with only msg missing.
  EXPECT_EQ(WriteJson(MakeReply(400, "", Json::Value(), Json::Value(), "bad")),
            "{\"errCode\":400,\"msg\":\"bad\"}");
  Json::Value data;
  data["battery"] = 87;
  EXPECT_EQ(WriteJson(MakeReply(200, "ReadDeviceBatteryDumpEnergy", 3, data, "")),
            "{\"data\":{\"battery\":87},\"errCode\":200,"
            "\"method\":\"ReadDeviceBatteryDumpEnergy\",\"seq\":3}");
}

}  // namespace
}  // namespace recsim
