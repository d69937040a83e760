// SPDX-License-Identifier: Apache-2.0
#include "adb_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace recsim::adb {
namespace {

// Lowest byte first, whatever the machine's own order: 0x11223344 becomes 44 33 22 11.
std::string Word(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

// Builds the 24 header bytes without Encode(), so that a case can give a length, checksum or magic
// that does not fit the message.
std::string Header(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                   std::uint32_t length, std::uint32_t check, std::uint32_t magic) {
  return Word(command) + Word(arg0) + Word(arg1) + Word(length) + Word(check) +
         Word(magic);
}

TEST(AdbMessageTest, EncodeWritesLittleEndianHeaderChecksumAndMagic) {
  // The checksum is the sum of the payload bytes taken as unsigned: 97 + 98 + 255 = 450. Adding
  // 0xff as a signed char would give 194, which is why that byte is in the payload.
  const std::string bytes = Encode({kWrte, 0x11223344, 7, std::string("ab\xff", 3)});
  EXPECT_EQ(bytes, "WRTE" + Word(0x11223344) + Word(7) + Word(3) +
                       Word('a' + 'b' + 0xff) + Word(kWrte ^ 0xffffffffu) +
                       std::string("ab\xff", 3));
  EXPECT_EQ(Encode({kOkay, 1, 2, {}}).size(), kHeaderSize);
}

TEST(AdbMessageTest, ReaderTakesMessagesInAnyPieces) {
  // The explicit length 6 keeps the zero byte after "sync:", which a plain C string would lose.
  // The messages take 30 and 70024 bytes.
  const std::string two = Encode({kOpen, 5, 0, std::string("sync:\0", 6)}) +
                          Encode({kWrte, 5, 1, std::string(70000, 'x')});
  // Single bytes, pieces one byte short of a header, so that the first header is split, and
  // everything at once, so that one Feed() completes both messages.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{23}, two.size()}) {
    MessageReader reader;
    std::vector<Message> got;
    std::string error;
    for (std::size_t at = 0; at < two.size(); at += piece) {
      reader.Feed(std::string_view(two).substr(at, piece));
      Message message;
      MessageReader::Result result;
      // One Feed() can complete several messages, so Next() is called until it stops returning
      // any. The last result must then be kNeedMore, both in the middle of a message and when
      // nothing is left over.
      while ((result = reader.Next(&message, &error)) ==
             MessageReader::Result::kMessage) {
        got.push_back(message);
      }
      ASSERT_EQ(result, MessageReader::Result::kNeedMore) << error;
    }
    ASSERT_EQ(got.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(got[0].command, kOpen);
    EXPECT_EQ(got[0].arg0, 5u);
    EXPECT_EQ(ServiceName(got[0].payload), "sync:");
    EXPECT_EQ(got[1].command, kWrte);
    EXPECT_EQ(got[1].arg1, 1u);
    EXPECT_EQ(got[1].payload, std::string(70000, 'x'));
  }
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  bool check_checksums;
  MessageReader::Result expected;
};
// GoogleTest finds this by argument lookup and shows the case's name in place of a dump of the
// struct's bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class AdbHeaderCheckTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(AdbHeaderCheckTest, Checks) {
  const HeaderCase& c = GetParam();
  // The limit of 4096 is what the cases with lengths 4096 and 4097 lie on either side of.
  MessageReader reader(4096);
  reader.set_check_checksums(c.check_checksums);
  reader.Feed(c.bytes);
  Message message;
  std::string error;
  EXPECT_EQ(reader.Next(&message, &error), c.expected) << error;
  if (c.expected == MessageReader::Result::kError) {
    EXPECT_FALSE(error.empty());
  }
}

// Each refused case breaks one thing only: BadMagic has checksums off and no payload, so just the
// magic can fail. At the maximum, the checksum is 4096 * 121 = 495616, well beyond 16 bits.
// ShortHeader also carries a wrong magic, yet expects kNeedMore: nothing is judged until all 24
// bytes are there.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdbHeaderCheckTest,
    ::testing::Values(
        HeaderCase{"BadMagic", Header(kOkay, 1, 2, 0, 0, kOkay), false,
                   MessageReader::Result::kError},
        // The header alone is enough to refuse a payload over the maximum.
        HeaderCase{"PayloadOverTheMaximum",
                   Header(kWrte, 1, 2, 4097, 0, kWrte ^ 0xffffffffu), false,
                   MessageReader::Result::kError},
        HeaderCase{"PayloadAtTheMaximum",
                   Header(kWrte, 1, 2, 4096, 4096 * 'y', kWrte ^ 0xffffffffu) +
                       std::string(4096, 'y'),
                   true, MessageReader::Result::kMessage},
        HeaderCase{"WrongChecksumWhileChecked",
                   Header(kWrte, 1, 2, 1, 'z' + 1, kWrte ^ 0xffffffffu) + "z",
                   true, MessageReader::Result::kError},
        // adb 29 sends 0 once version 0x01000001 is agreed.
        HeaderCase{"ZeroChecksumOnceSkipped",
                   Header(kWrte, 1, 2, 1, 0, kWrte ^ 0xffffffffu) + "z", false,
                   MessageReader::Result::kMessage},
        HeaderCase{"ShortHeader", Header(kOkay, 1, 2, 0, 0, 0).substr(0, 23),
                   true, MessageReader::Result::kNeedMore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdbBannerTest, DeviceBannerReadsBackWithItsFeatures) {
  // The features are passed in reverse alphabetical order; the expected text has them sorted, so
  // the banner does not depend on the caller's order.
  const std::string text =
      DeviceBanner(DeviceIdentity{}, {"fixed_push_mkdir", "cmd"});
  EXPECT_EQ(text,
            "device::ro.product.name=recorder;ro.product.model=recorder-sim;"
            "ro.product.device=recorder-sim;features=cmd,fixed_push_mkdir");
  // The added zero byte must be dropped in parsing, or it would stick to the last feature and the
  // set would not match.
  const Banner banner = ParseBanner(text + std::string("\0", 1));
  EXPECT_EQ(banner.type, "device");
  EXPECT_EQ(banner.features, (std::set<std::string>{"cmd", "fixed_push_mkdir"}));
  // No features must read back as an empty set, not as a set holding one empty name.
  EXPECT_TRUE(ParseBanner(DeviceBanner(DeviceIdentity{}, {})).features.empty());
}

}  // namespace
}  // namespace recsim::adb
