// SPDX-License-Identifier: Apache-2.0
// A personnel record written and read back through the simulator comes back
// byte for byte, in every variant, under a UTF-8 and a GBK locale; names in
// GBK reach the recorder as the right characters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/record_operations.h"
#include "link_fixture.h"

namespace velkor::testing {
namespace {

// 张三, 公安局 and sixteen characters that fill a name field in GBK.
const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";
const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";
const std::string kBureauUtf8 = "\xE5\x85\xAC\xE5\xAE\x89\xE5\xB1\x80";
const std::string kBureauGbk = "\xB9\xAB\xB0\xB2\xBE\xD6";
const std::string kSixteenGbk =
    "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE\xBC\xD7\xD2\xD2\xB1\xFB\xB6\xA1"
    "\xCE\xEC\xBC\xBA";

// Zeroes the whole struct first, padding included, so that two records can be compared with
// memcmp. The copies take exactly size() bytes with no terminator and no length check, so each
// argument must fit its field; shorter text is followed by the zeros already there.
ZFYInfo MakeRecord(const std::string& serial, const std::string& userNo, const std::string& userName,
                   const std::string& unitNo, const std::string& unitName) {
  ZFYInfo info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.serial, serial.data(), serial.size());
  std::memcpy(info.user_no, userNo.data(), userNo.size());
  std::memcpy(info.user_name, userName.data(), userName.size());
  std::memcpy(info.unit_no, unitNo.data(), unitNo.size());
  std::memcpy(info.unit_name, unitName.data(), unitName.size());
  return info;
}

class RoundTripTest : public LinkTest {
 protected:
  // Writes the record, reads it back into a cleared one.
  ZFYInfo WriteAndRead(Variant variant, const ZFYInfo& record) {
    // Locals are destroyed in reverse order, so the library goes while its simulator is still
    // there. Each call makes a new pair and logs in again.
    auto sim = StartSim({"--state", dir_.File("state.json")});
    auto lib = MakeLibrary(variant);
    uint16_t retCode = 0;
    // ASSERT_ macros return void, which a function with a result cannot do, so a failure here is
    // recorded and the remaining steps still run.
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
    EXPECT_EQ(WriteRecord(lib->link(), lib->features(), &record, "123456", &retCode).ok(), 1);
    EXPECT_EQ(retCode, 1);
    ZFYInfo back;
    // Fields the read leaves alone stay zero, the same filler MakeRecord uses.
    std::memset(&back, 0, sizeof back);
    EXPECT_EQ(GetRecord(lib->link(), lib->features(), &back, "123456", &retCode).ok(), 1);
    EXPECT_EQ(retCode, 1);
    return back;
  }
};

TEST_F(RoundTripTest, RecordsComeBackByteForByte) {
  // The time-zone build passes names through as the recorder's UTF-8; the
  // others take and give them in the locale's code page.
  enum class Builds { kAll, kConverting, kPassThrough };
  struct Case {
    const char* name;
    const char* locale;
    ZFYInfo record;
    Builds builds;
  };
  // Plain ASCII has the same bytes in UTF-8 and GBK, so this record suits converting and
  // pass-through builds under both locales.
  const ZFYInfo fullWidth =
      MakeRecord("1234567", "123456", std::string(32, 'N'), "123456789012", std::string(32, 'U'));
  const Case cases[] = {
      {"full width, UTF-8", "zh_CN.UTF-8", fullWidth, Builds::kAll},
      {"full width, GBK", "zh_CN.GBK", fullWidth, Builds::kAll},
      {"Chinese names, UTF-8", "zh_CN.UTF-8",
       MakeRecord("7654321", "000001", kZhangSanUtf8, "310000000001", kBureauUtf8), Builds::kAll},
      {"Chinese names, GBK", "zh_CN.GBK", MakeRecord("7654321", "000001", kZhangSanGbk, "310000000001", kBureauGbk),
       Builds::kConverting},
      {"full-width Chinese names, GBK", "zh_CN.GBK", MakeRecord("7654321", "000001", kSixteenGbk, "1", kSixteenGbk),
       Builds::kConverting},
      {"UTF-8 names under GBK", "zh_CN.GBK", MakeRecord("7654321", "000001", kZhangSanUtf8, "1", kBureauUtf8),
       Builds::kPassThrough},
  };
  for (Variant variant : {Variant::kStandard, Variant::kTimeZone, Variant::kEarly}) {
    bool converts = FeaturesOf(variant).convertsNameFields;
    for (const Case& c : cases) {
      // Of the six cases, a converting build leaves out the single pass-through one and keeps
      // five; a build that passes names through leaves out the two with GBK bytes and keeps four.
      if ((c.builds == Builds::kConverting && !converts) || (c.builds == Builds::kPassThrough && converts)) continue;
      SCOPED_TRACE(std::string(VariantName(variant)) + ": " + c.name);
      ScopedLocale locale(c.locale);
      if (!locale.active()) continue;  // Windows: not this computer's code page
      ZFYInfo back = WriteAndRead(variant, c.record);
      // Covers the whole struct, so stray bytes after the end of a name fail the test too.
      EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0)
          << "user_name: " << std::string(back.user_name) << " unit_name: " << std::string(back.unit_name);
    }
  }
}

// A round trip alone cannot show the conversion: GBK bytes passed unchanged both ways would also
// compare equal. This test therefore looks at the requests the simulator logged, and leaves out
// the time-zone build, which does not convert.
TEST_F(RoundTripTest, GbkNamesReachTheRecorderAsUtf8) {
  ScopedLocale locale("zh_CN.GBK");
  if (!locale.active()) GTEST_SKIP() << "the ANSI code page is not GBK";
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    WriteAndRead(variant, MakeRecord("1", "2", kZhangSanGbk, "3", kBureauGbk));
    auto requests = Requests();
    // Without this flag, a run that logged no WriteZFYInfo request would pass with nothing
    // checked.
    bool found = false;
    for (const auto& request : requests) {
      if (request.find("WriteZFYInfo") == std::string::npos) continue;
      found = true;
      // Backslashes are literal in a raw string, so the request must carry the JSON escapes
      // themselves, with lower-case hex digits, and not the UTF-8 bytes.
      EXPECT_THAT(request, ::testing::HasSubstr(R"("unit_name":"\u516c\u5b89\u5c40")"));
      EXPECT_THAT(request, ::testing::HasSubstr(R"("user_name":"\u5f20\u4e09")"));
    }
    EXPECT_TRUE(found);
    // The next variant starts without this log, so an earlier request cannot set found for it.
    std::remove(simLog_.c_str());
  }
}

TEST_F(RoundTripTest, LongNamesAreCutAtAWholeCharacter) {
  // Seventeen Chinese characters: 51 bytes in UTF-8, 34 in GBK.
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += kZhangSanUtf8.substr(0, 3);
  std::string reply = R"({"errCode":200,"data":{"user_name":")" + seventeen + R"("}})";
  struct Case {
    Variant variant;
    const char* locale;
    size_t bytes;  // kept: whole characters within 32 bytes
  };
  // In GBK, 16 two-byte characters fill the 32 bytes exactly. In UTF-8, ten three-byte characters
  // make 30 and an eleventh would need 33. The time-zone build keeps UTF-8 whatever the locale,
  // hence 30 under GBK as well.
  const Case cases[] = {
      {Variant::kStandard, "zh_CN.GBK", 32},
      {Variant::kStandard, "zh_CN.UTF-8", 30},
      {Variant::kTimeZone, "zh_CN.GBK", 30},
      {Variant::kEarly, "zh_CN.GBK", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(VariantName(c.variant)) + " " + c.locale);
    ScopedLocale locale(c.locale);
    if (!locale.active()) continue;  // Windows: not this computer's code page
    // The canned reply is limited to GetZFYInfo, so the login before it still gets ordinary
    // answers.
    auto sim = StartSim({"--only-method", "GetZFYInfo", "--reply-raw", reply});
    auto lib = MakeLibrary(c.variant);
    uint16_t retCode = 0;
    ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
    ZFYInfo info;
    std::memset(&info, 0, sizeof info);
    ASSERT_EQ(GetRecord(lib->link(), lib->features(), &info, "123456", &retCode).ok(), 1);
    EXPECT_EQ(std::strlen(info.user_name), c.bytes);
  }
}

}  // namespace
}  // namespace velkor::testing
