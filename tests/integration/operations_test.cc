// SPDX-License-Identifier: Apache-2.0
// The recorder operations through the core, against the simulator: what
// each sends, what it takes from a reply (hostile ones included) and the
// result codes it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "base/clock_text.h"
#include "core/device_operations.h"
#include "core/record_operations.h"
#include "link_fixture.h"
#include "platform/env.h"

namespace velkor::testing {
namespace {

// These tests call the operation functions on the link of a logged-in library and compare the
// simulator's log, the output arguments and the result code. Login replaces both simulator and
// library, so table-driven tests call it once per case. LoginAnswering has the simulator give a
// canned reply to one method while the login itself still gets a real one. Outputs are filled with
// marker values beforehand, which tells a field that was written from one left alone.
class OperationsTest : public LinkTest {
 protected:
  // Logs in with a simulator started with the options.
  void Login(std::vector<std::string> options = {}, Variant variant = Variant::kStandard) {
    // The old simulator has to go before the new one starts, because both use port 8888.
    sim_.reset();
    sim_ = StartSim(std::move(options));
    lib_ = MakeLibrary(variant);
    uint16_t retCode = 0;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(lib_->InitDevice("123456", &retCode), 1);
  }
  // Logs in; the named method is answered with text instead of its reply.
  void LoginAnswering(const char* method, const std::string& text) {
    Login({"--only-method", method, "--reply-raw", text});
  }
  std::string LastRequest() const {
    auto requests = Requests();
    return requests.empty() ? std::string() : requests.back();
  }
  // The reference belongs to lib_ and dangles after the next Login, so fetch it again for each
  // case.
  DeviceLink& link() { return lib_->link(); }
  const VariantFeatures& features() { return lib_->features(); }

  // Declared before lib_, so the library is destroyed first, while its simulator is still there.
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<Library> lib_;
};

// The pattern must cover the whole request, which is why those used here end in \n; a partial
// match does not count.
MATCHER_P(FullyMatches, pattern, std::string("matches ") + pattern) {
  return std::regex_match(std::string(arg), std::regex(std::string(pattern)));
}

// The marked fields contain no zero, so they must not be read as plain C strings; Field stops at
// the field's width.
ZFYInfo MarkedRecord() {
  ZFYInfo info;
  std::memset(&info, '#', sizeof info);
  return info;
}

std::string Field(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

TEST_F(OperationsTest, EveryOperationFailsWithoutAConnection) {
  auto lib = MakeLibrary();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before login" : "after release");
    if (round == 1) {
      // Lives only inside this block, so the operations below run after both the release and the
      // simulator's end.
      auto sim = StartSim();
      uint16_t retCode = 0;
      ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
      lib->ReleaseDevice();
    }
    DeviceLink& link = lib->link();
    uint16_t retCode = 0;
    char idCode[64] = "untouched";
    EXPECT_EQ(GetIdCode(link, idCode, &retCode).ok(), 0);
    EXPECT_EQ(retCode, 2);
    // On failure the id buffer keeps its old text, whereas width, height and battery below are set
    // to 0.
    EXPECT_STREQ(idCode, "untouched");
    ZFYInfo info = MarkedRecord();
    EXPECT_EQ(GetRecord(link, lib->features(), &info, "123456", &retCode).ok(), 0);
    EXPECT_EQ(retCode, 2);
    EXPECT_EQ(info.serial[0], '#');
    EXPECT_EQ(WriteRecord(link, lib->features(), &info, "123456", &retCode).ok(), 0);
    EXPECT_EQ(retCode, 2);
    EXPECT_EQ(SyncClock(link, lib->features(), "123456", &retCode).ok(), 0);
    // The failure code depends on the operation: 6 for the clock, 8 for mass storage and 2 for the
    // rest.
    EXPECT_EQ(retCode, 6);
    EXPECT_EQ(SwitchToMassStorage(link, "123456", &retCode).ok(), 0);
    EXPECT_EQ(retCode, 8);
    int32_t width = 7, height = 7, battery = 7;
    EXPECT_EQ(ReadResolution(link, &width, &height, "123456", &retCode).ok(), 0);
    EXPECT_EQ(retCode, 2);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(ReadBattery(link, &battery, "123456", &retCode).ok(), 0);
    EXPECT_EQ(retCode, 2);
    EXPECT_EQ(battery, 0);
  }
}

TEST_F(OperationsTest, NullArgumentsFailWithoutCrashing) {
  Login();
  uint16_t retCode = 0;
  ZFYInfo info{};
  int32_t value = 5;
  EXPECT_EQ(GetIdCode(link(), nullptr, &retCode).ok(), 0);
  EXPECT_EQ(retCode, 2);
  char idCode[64];
  // A null result code is itself a failure, even with a usable buffer.
  EXPECT_EQ(GetIdCode(link(), idCode, nullptr).ok(), 0);
  EXPECT_EQ(GetRecord(link(), features(), nullptr, "123456", &retCode).ok(), 0);
  EXPECT_EQ(GetRecord(link(), features(), &info, nullptr, &retCode).ok(), 0);
  EXPECT_EQ(WriteRecord(link(), features(), nullptr, "123456", &retCode).ok(), 0);
  EXPECT_EQ(WriteRecord(link(), features(), &info, nullptr, &retCode).ok(), 0);
  retCode = 0;
  EXPECT_EQ(SyncClock(link(), features(), nullptr, &retCode).ok(), 0);
  EXPECT_EQ(retCode, 6);
  EXPECT_EQ(SwitchToMassStorage(link(), nullptr, &retCode).ok(), 0);
  EXPECT_EQ(retCode, 8);
  EXPECT_EQ(ReadResolution(link(), &value, nullptr, "123456", &retCode).ok(), 0);
  // The width is cleared although the call fails for its missing height pointer.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ReadBattery(link(), nullptr, "123456", &retCode).ok(), 0);
  EXPECT_EQ(ReadBattery(link(), &value, "123456", nullptr).ok(), 0);
  // Nothing of this went out: only the login request did.
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(OperationsTest, RequestsOnTheWire) {
  Login();
  uint16_t retCode = 0;
  char idCode[64];
  ASSERT_EQ(GetIdCode(link(), idCode, &retCode).ok(), 1);
  // Members go out in alphabetical order and the line ends in LF. The sequence number is matched
  // as any digits because it changes from request to request.
  EXPECT_THAT(LastRequest(), FullyMatches(R"(\{"method":"GetIDCode","request":true,"seq":[0-9]+\}\n)"));

  ZFYInfo info{};
  ASSERT_EQ(GetRecord(link(), features(), &info, "123456", &retCode).ok(), 1);
  EXPECT_THAT(LastRequest(), FullyMatches(
                                 R"(\{"data":\{"password":"123456"\},"method":"GetZFYInfo","request":true,"seq":[0-9]+\}\n)"));

  // An empty record still sends all five fields, as empty strings.
  ZFYInfo empty{};
  ASSERT_EQ(WriteRecord(link(), features(), &empty, "123456", &retCode).ok(), 1);
  EXPECT_THAT(LastRequest(),
              ::testing::StartsWith(R"({"data":{"password":"123456","serial":"","unit_name":"","unit_no":"",)"
                                    R"("user_name":"","user_no":""},"method":"WriteZFYInfo","request":true,"seq":)"));

  // A serial field of eight non-zero bytes goes out whole, and no field is
  // read into its neighbour.
  ZFYInfo full;
  std::memset(&full, 0, sizeof full);
  // Copied with memcpy because strcpy would add a ninth byte, a zero, and run into the next field.
  std::memcpy(full.serial, "ABCDEFGH", 8);
  std::memcpy(full.user_no, "1234567", 7);
  ASSERT_EQ(WriteRecord(link(), features(), &full, "123456", &retCode).ok(), 1);
  EXPECT_THAT(LastRequest(), ::testing::HasSubstr(R"("serial":"ABCDEFGH")"));
  EXPECT_THAT(LastRequest(), ::testing::HasSubstr(R"("user_no":"1234567")"));

  struct Simple {
    const char* method;
    std::function<unsigned char()> run;
  };
  // Only targets for the calls; this test looks at what is sent, not at the values read.
  int32_t a, b;
  const Simple simple[] = {
      {"SetMSDC", [&] { return SwitchToMassStorage(link(), "123456", &retCode).ok(); }},
      {"ReadDeviceResolution", [&] { return ReadResolution(link(), &a, &b, "123456", &retCode).ok(); }},
      {"ReadDeviceBatteryDumpEnergy", [&] { return ReadBattery(link(), &a, "123456", &retCode).ok(); }},
  };
  for (const Simple& s : simple) {
    SCOPED_TRACE(s.method);
    ASSERT_EQ(s.run(), 1);
    EXPECT_THAT(LastRequest(), FullyMatches(std::string(R"(\{"data":\{"password":"123456"\},"method":")") +
                                                       s.method + R"(","request":true,"seq":[0-9]+\}\n)"));
  }
}

TEST_F(OperationsTest, IdCodeFromTheReply) {
  struct Case {
    const char* name;
    std::string reply;
    unsigned char result;
    std::string idCode;  // what the buffer holds afterwards
  };
  // An accepted reply without a usable IDCode succeeds with an empty string, while a refused one
  // leaves the buffer alone. Numbers become their digits. A 100-character code is cut to 63, which
  // leaves room for the zero in the 64-byte buffer.
  const Case cases[] = {
      {"string", R"({"errCode":200,"data":{"IDCode":"ZFY-0042"}})", 1, "ZFY-0042"},
      {"number", R"({"errCode":200,"data":{"IDCode":12345}})", 1, "12345"},
      {"missing", R"({"errCode":200,"data":{}})", 1, ""},
      {"no data", R"({"errCode":200})", 1, ""},
      {"data not an object", R"({"errCode":200,"data":[1,2]})", 1, ""},
      {"object", R"({"errCode":200,"data":{"IDCode":{"a":1}}})", 1, ""},
      {"too long", R"({"errCode":200,"data":{"IDCode":")" + std::string(100, 'K') + "\"}}", 1, std::string(63, 'K')},
      {"refused", R"({"errCode":500,"data":{"IDCode":"X"}})", 0, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginAnswering("GetIDCode", c.reply);
    char idCode[64];
    std::memset(idCode, 'Q', sizeof idCode);
    // The old text exposes a missing terminator: ZFY-0042 has eight characters, so without its
    // zero it would read ZFY-0042d.
    std::strcpy(idCode, "untouched");
    uint16_t retCode = 0;
    EXPECT_EQ(GetIdCode(link(), idCode, &retCode).ok(), c.result);
    EXPECT_EQ(retCode, c.result ? 1 : 2);
    EXPECT_EQ(std::string(idCode), c.idCode);
  }
}

TEST_F(OperationsTest, RecordFieldsFromTheReply) {
  struct Case {
    const char* name;
    std::string reply;
    unsigned char result;
    // Expected fields; "#" marks a field left as the caller passed it.
    const char* serial;
    const char* userNo;
    const char* unitNo;
    const char* unitName;
  };
  // Unlike the id code, an absent field keeps what the caller had there. Numbers and booleans are
  // turned into text, so false arrives as a word. The 20-digit unit number is cut to its first 12
  // digits, and unit_name must still be all markers after that.
  const Case cases[] = {
      {"all strings", R"({"errCode":200,"data":{"serial":"1234567","user_no":"000001","unit_no":"310000000001","unit_name":"Unit"}})",
       1, "1234567", "000001", "310000000001", "Unit"},
      {"no data", R"({"errCode":200})", 1, "#", "#", "#", "#"},
      {"number and booleans", R"({"errCode":200,"data":{"user_no":42,"serial":true,"unit_no":false}})", 1, "true",
       "42", "false", "#"},
      {"long unit number is cut and spares its neighbour",
       R"({"errCode":200,"data":{"unit_no":"12345678901234567890"}})", 1, "#", "#", "123456789012", "#"},
      {"null, object and array count as absent",
       R"({"errCode":200,"data":{"serial":null,"user_no":{"a":1},"unit_no":[1]}})", 1, "#", "#", "#", "#"},
      {"data not an object", R"({"errCode":200,"data":"text"})", 1, "#", "#", "#", "#"},
      {"refused even with data", R"({"errCode":500,"data":{"serial":"1234567"}})", 0, "#", "#", "#", "#"},
      {"embedded zero ends the text", R"({"errCode":200,"data":{"serial":"12\u00003"}})", 1, "12", "#", "#", "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginAnswering("GetZFYInfo", c.reply);
    ZFYInfo info = MarkedRecord();
    uint16_t retCode = 0;
    EXPECT_EQ(GetRecord(link(), features(), &info, "123456", &retCode).ok(), c.result);
    EXPECT_EQ(retCode, c.result ? 1 : 2);
    // A field expected as # must be unchanged over its full width. Otherwise the text must be
    // followed by zeros to the end: in an eight-byte serial, 12 needs six of them, so a field that
    // merely got a terminator fails.
    auto expect = [](const char* field, size_t width, const char* expected) {
      if (std::strcmp(expected, "#") == 0) {
        EXPECT_EQ(std::string(field, width), std::string(width, '#'));
      } else {
        EXPECT_EQ(Field(field, width), expected);
        EXPECT_EQ(std::string(field + std::strlen(expected), width - std::strlen(expected)),
                  std::string(width - std::strlen(expected), '\0'));  // zero-filled
      }
    };
    expect(info.serial, sizeof info.serial, c.serial);
    expect(info.user_no, sizeof info.user_no, c.userNo);
    expect(info.unit_no, sizeof info.unit_no, c.unitNo);
    expect(info.unit_name, sizeof info.unit_name, c.unitName);
  }
}

TEST_F(OperationsTest, NumbersFromTheReply) {
  struct Case {
    const char* name;
    std::string data;  // the reply's "data" member, or empty for none
    int32_t width, height, battery;
  };
  // A value counts only if it is a JSON number, whole and within 32 bits; otherwise it becomes 0
  // and the operation still succeeds. So 1920.0 gives 1920 but 1920.5 gives 0. 2147483648 is one
  // too large, while -2147483648 just fits; it is written as a subtraction because its positive
  // literal does not fit an int.
  const Case cases[] = {
      {"whole numbers", R"({"width":1920,"height":1080,"battery":87})", 1920, 1080, 87},
      {"zero fraction counts", R"({"width":1920.0,"height":1080,"battery":100.0})", 1920, 1080, 100},
      {"each judged by itself", R"({"width":"1920","height":1080,"battery":"87"})", 0, 1080, 0},
      {"fraction", R"({"width":1920.5,"height":-1,"battery":0.5})", 0, -1, 0},
      {"out of range", R"({"width":2147483648,"height":-2147483648,"battery":1e12})", 0, -2147483647 - 1, 0},
      {"booleans, objects, arrays, null", R"({"width":true,"height":{},"battery":[]})", 0, 0, 0},
      {"no data", "", 0, 0, 0},
      {"data not an object", "7", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reply = c.data.empty() ? R"({"errCode":200})" : R"({"errCode":200,"data":)" + c.data + "}";
    // Both methods get the same reply, so one login serves the two reads.
    Login({"--only-method", "ReadDeviceResolution", "--only-method", "ReadDeviceBatteryDumpEnergy", "--reply-raw",
           reply});
    // No case expects -7, so a 0 afterwards was written by the operation.
    int32_t width = -7, height = -7, battery = -7;
    uint16_t retCode = 0;
    EXPECT_EQ(ReadResolution(link(), &width, &height, "123456", &retCode).ok(), 1);
    EXPECT_EQ(retCode, 1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(ReadBattery(link(), &battery, "123456", &retCode).ok(), 1);
    EXPECT_EQ(battery, c.battery);
  }
}

TEST_F(OperationsTest, ResultCodesOfAcceptedAndRefusedReplies) {
  struct Case {
    const char* method;
    // The link and features are passed in because each LoginAnswering creates a new library; a
    // reference kept in the table would go stale.
    std::function<unsigned char(DeviceLink&, const VariantFeatures&, uint16_t*)> run;
    uint16_t failure, success;
  };
  // Each operation has its own pair of codes, so a mix-up between them shows: clock 6 and 5, mass
  // storage 8 and 7, battery 2 and 1.
  const Case cases[] = {
      {"SyncDevTime", [](DeviceLink& l, const VariantFeatures& f, uint16_t* r) { return SyncClock(l, f, "123456", r).ok(); }, 6, 5},
      {"SetMSDC", [](DeviceLink& l, const VariantFeatures&, uint16_t* r) { return SwitchToMassStorage(l, "123456", r).ok(); }, 8, 7},
      {"ReadDeviceBatteryDumpEnergy",
       [](DeviceLink& l, const VariantFeatures&, uint16_t* r) {
         int32_t battery;
         return ReadBattery(l, &battery, "123456", r).ok();
       },
       2, 1},
  };
  for (const Case& c : cases) {
    // The second reply carries data but is still refused, because only errCode decides. Text that
    // is not JSON leads to the same failure code.
    for (const char* reply : {R"({"errCode":200})", R"({"errCode":403,"data":{"battery":50}})", "not json"}) {
      SCOPED_TRACE(std::string(c.method) + " " + reply);
      LoginAnswering(c.method, reply);
      uint16_t retCode = 0;
      bool accepted = std::strcmp(reply, R"({"errCode":200})") == 0;
      EXPECT_EQ(c.run(link(), features(), &retCode), accepted ? 1 : 0);
      EXPECT_EQ(retCode, accepted ? c.success : c.failure);
      EXPECT_TRUE(link().hasSocket());  // operations never drop the connection
    }
  }
}

TEST_F(OperationsTest, HostileRepliesFailCleanly) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The thousand brackets are never closed, so this is both deeply nested and cut short.
  const std::string deepObject = "{\"errCode\":200,\"data\":" + std::string(1000, '[');
  const std::string noZero(1500, 'z');
  // Holds a lead byte without its continuation, a byte UTF-8 never uses and a three-byte character
  // cut after two. The reply is still accepted: bad text in a field does not spoil a readable
  // errCode of 200.
  const std::string badUtf8 = "{\"errCode\":200,\"data\":{\"serial\":\"\xC3\x28\xFF\",\"unit_name\":\"\xE4\xB8\"}}";
  struct Case {
    const char* name;
    std::string reply;
    unsigned char result;
  };
  // 1e400 is beyond a double and the twenty-digit errCode is beyond 64 bits; neither may wrap or
  // be clamped into an accepted code.
  const Case cases[] = {
      {"deep nesting", deep, 0},
      {"deep nesting inside data", deepObject, 0},
      {"no zero within the read", noZero, 0},
      {"invalid UTF-8", badUtf8, 1},
      {"huge number", R"({"errCode":1e400})", 0},
      {"errCode huge integer", R"({"errCode":99999999999999999999})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginAnswering("GetZFYInfo", c.reply);
    ZFYInfo info = MarkedRecord();
    uint16_t retCode = 0;
    EXPECT_EQ(GetRecord(link(), features(), &info, "123456", &retCode).ok(), c.result);
    EXPECT_EQ(retCode, c.result ? 1 : 2);
  }
}

TEST_F(OperationsTest, ClockIsSetInChinaTimeAndTheZoneOnlyByTheTimeZoneBuild) {
  struct Case {
    const char* tz;
    int hours;
  };
  // POSIX offsets have the opposite sign of the usual notation, so EST5 is -5. Half hours are
  // dropped towards zero: +5:30 gives 5, and -3:30 gives -3 rather than -4.
  const Case cases[] = {{"EST5", -5}, {"CST-8", 8}, {"IST-5:30", 5}, {"NST3:30", -3}, {"UTC0", 0}};
  int casesRun = 0;
  for (Variant variant : {Variant::kStandard, Variant::kTimeZone, Variant::kEarly}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(VariantName(variant)) + " TZ=" + c.tz);
      ScopedTimeZone tz(c.tz);
      if (!tz.active()) continue;  // Windows: another process runs it
      ++casesRun;
      Login({}, variant);
      uint16_t retCode = 0;
      // The clock may tick while the request is on its way, so the texts from just before and just
      // after the call are both accepted.
      auto before = ClockText(platform::DefaultEnv().UtcSeconds());
      ASSERT_EQ(SyncClock(link(), features(), "123456", &retCode).ok(), 1);
      auto after = ClockText(platform::DefaultEnv().UtcSeconds());
      EXPECT_EQ(retCode, 5);
      std::smatch match;
      std::string request = LastRequest();
      // The raw string needs its own delimiter because the pattern contains a parenthesis followed
      // by a quote, which would end a plain one.
      ASSERT_TRUE(std::regex_search(request, match, std::regex(R"re("time":"([^"]*)")re"))) << request;
      EXPECT_TRUE(match[1] == before || match[1] == after) << match[1];
      // The brace pins the end of the number, so 5 cannot match the start of a longer value.
      std::string zone = "\"timeZone\":" + std::to_string(c.hours) + "}";
      if (variant == Variant::kTimeZone) {
        EXPECT_THAT(request, ::testing::HasSubstr(zone));
      } else {
        EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr("timeZone")));
      }
    }
  }
  // Reported as skipped, because a run in which no zone could be used has checked nothing.
  if (casesRun == 0) GTEST_SKIP() << "this process's time zone is none of the cases'";
}

}  // namespace
}  // namespace velkor::testing
