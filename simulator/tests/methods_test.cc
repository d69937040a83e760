// SPDX-License-Identifier: Apache-2.0
#include "methods.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol.h"
#include "temp_dir.h"

namespace recsim {
namespace {

// Drives the recorder's request handlers directly, without a connection or framing. Each test
// passes a method name, JSON data, the current state and a context to HandleMethod, then inspects
// the error code, the reply data and the optional new state. A handler's change takes effect only
// when the test copies new_state into state_, which Apply does and Call does not. FaceInfo is the
// exception to this path: its result is a directory and a file on disk, so those tests look into a
// temporary storage directory.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
  return v;
}

// A state that differs from the defaults everywhere, so that a handler that
// answers from its own constants instead of the state shows up.
RecorderState SampleState() {
  RecorderState s;
  s.password = "777888";
  s.id_code = "ZFY-TEST-42";
  // The order is serial, user_no, user_name, unit_no, unit_name. The leading zeros of "000042"
  // would be lost if a handler turned the number into an integer on the way.
  s.record = {"7654321", "000042", "李四", "440000000002", "测试单位"};
  s.width = 1280;
  s.height = 720;
  s.battery = 13;
  return s;
}

class MethodsTest : public ::testing::Test {
 protected:
  // Leaves state_ as it was even when the handler returns a new state, so several calls in one
  // test start from the same state. Empty data_json stands for a request without data and gives a
  // null value, which is a different case from "{}".
  MethodResult Call(const std::string& method, const std::string& data_json) {
    const Json::Value data =
        data_json.empty() ? Json::Value() : Parse(data_json);
    return HandleMethod(method, data, state_, context_);
  }
  // Calls and, on success, keeps the new state.
  MethodResult Apply(const std::string& method, const std::string& data_json) {
    MethodResult r = Call(method, data_json);
    // A handler that fails or only reads leaves new_state unset, and the old state then stays in
    // force.
    if (r.new_state) state_ = *r.new_state;
    return r;
  }

  velkor::testing::TempDir storage_;
  RecorderState state_ = SampleState();
  // Must stay below storage_: members are initialized in declaration order, and this initializer
  // already asks storage_ for its path.
  MethodContext context_{storage_.path(), nullptr};
};

// Every method that carries "password", with a request that is otherwise
// valid; the password cases are made from it.
struct PasswordCase {
  const char* method;
  const char* valid_data;  // with "password":"777888"
  bool required;           // false: checked only when sent
};

// MethodsTest already derives from testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second testing::Test base.
class PasswordCheckTest : public MethodsTest,
                          public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordCheckTest, RefusesWrongMissingOrMistypedPassword) {
  const PasswordCase& c = GetParam();
  Json::Value data = Parse(c.valid_data);

  struct Variant {
    const char* name;
    Json::Value password;  // null: member removed
    int code;
  };
  // "77788" catches a comparison that stops at the end of the shorter text. The number 777888 has
  // the right digits but the wrong JSON type, so it is a malformed request and not a wrong
  // password. A missing password is an error only for the methods that require one.
  const Variant variants[] = {
      {"right", "777888", kOk},
      {"wrong", "123456", kWrongPassword},
      {"empty", "", kWrongPassword},
      {"prefix of it", "77788", kWrongPassword},
      {"number", 777888, kBadRequest},
      {"missing", Json::Value(), c.required ? kBadRequest : kOk},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    // A fresh copy for each variant, so that a removed or replaced password does not carry over
    // into the next one.
    Json::Value d = data;
    if (v.password.isNull()) {
      d.removeMember("password");
    } else {
      d["password"] = v.password;
    }
    // The result is not stored in state_, so each variant is judged against the same "777888" even
    // after a call that succeeded.
    const MethodResult r = HandleMethod(c.method, d, state_, context_);
    EXPECT_EQ(r.err_code, v.code) << r.msg;
    // A refusal has to explain itself and must neither change the state nor give away data, so a
    // handler has to check the password before it fills in its result.
    if (v.code != kOk) {
      EXPECT_FALSE(r.msg.empty());
      EXPECT_FALSE(r.new_state);
      EXPECT_TRUE(r.data.isNull());
    }
  }
  // Holds for the methods with an optional password too, because Init_Device still needs IDCode
  // and FaceInfo still needs the particulars.
  EXPECT_EQ(HandleMethod(c.method, Json::Value(), state_, context_).err_code,
            kBadRequest)
      << "without data";
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, PasswordCheckTest,
    ::testing::Values(
        PasswordCase{"GetZFYInfo", R"({"password":"777888"})", true},
        PasswordCase{"WriteZFYInfo",
                     R"({"password":"777888","serial":"1","user_no":"2",
                         "user_name":"a","unit_no":"3","unit_name":"b"})",
                     true},
        PasswordCase{"SyncDevTime",
                     R"({"password":"777888","time":"2020-11-09 17:26:11"})", true},
        PasswordCase{"SetMSDC", R"({"password":"777888"})", true},
        PasswordCase{"ReadDeviceResolution", R"({"password":"777888"})", true},
        PasswordCase{"ReadDeviceBatteryDumpEnergy", R"({"password":"777888"})", true},
        // These two need no password, but one that is sent is checked.
        PasswordCase{"Init_Device", R"({"IDCode":"777888","password":"777888"})",
                     false},
        PasswordCase{"FaceInfo",
                     R"({"password":"777888","name":"n","sex":"","birthday":"b",
                         "IDCard":"1","nativePlace":"p","telephone":"t",
                         "IDCardAddr":"a","liveAddr":"l","education":"e",
                         "isMarriage":1,"remark":""})",
                     false}),
    [](const auto& info) { return std::string(info.param.method); });

// IDCode is compared with the password and not with the state's id_code, which is "ZFY-TEST-42"
// here. Wrong text gives kWrongPassword, while a wrong type, a missing member or missing data
// gives kBadRequest.
TEST_F(MethodsTest, InitDeviceComparesIdCodeWithPassword) {
  EXPECT_EQ(Call("Init_Device", R"({"IDCode":"777888"})").err_code, kOk);
  EXPECT_EQ(Call("Init_Device", R"({"IDCode":"123456"})").err_code, kWrongPassword);
  EXPECT_EQ(Call("Init_Device", R"({"IDCode":""})").err_code, kWrongPassword);
  EXPECT_EQ(Call("Init_Device", R"({"IDCode":777888})").err_code, kBadRequest);
  EXPECT_EQ(Call("Init_Device", R"({})").err_code, kBadRequest);
  EXPECT_EQ(Call("Init_Device", "").err_code, kBadRequest);
  // With an empty password the empty IDCode matches, which shows that its refusal above came from
  // the comparison and not from a rule against empty text.
  state_.password = "";
  EXPECT_EQ(Call("Init_Device", R"({"IDCode":""})").err_code, kOk);
}

TEST_F(MethodsTest, ReadersAnswerFromTheState) {
  // GetIDCode takes neither data nor password, so a null value is enough for it.
  MethodResult r = Call("GetIDCode", "");
  EXPECT_EQ(r.err_code, kOk);
  EXPECT_EQ(r.data, Parse(R"({"IDCode":"ZFY-TEST-42"})"));

  r = Call("GetZFYInfo", R"({"password":"777888"})");
  EXPECT_EQ(r.data, Parse(R"({"serial":"7654321","user_no":"000042",
      "user_name":"李四","unit_no":"440000000002","unit_name":"测试单位"})"));

  r = Call("ReadDeviceResolution", R"({"password":"777888"})");
  EXPECT_EQ(r.data, Parse(R"({"width":1280,"height":720})"));
  EXPECT_TRUE(r.data["width"].isInt());

  r = Call("ReadDeviceBatteryDumpEnergy", R"({"password":"777888"})");
  EXPECT_EQ(r.data, Parse(R"({"battery":13})"));

  // GetIDCode needs no password but is sent one here as well; the extra member must not make it
  // return a state.
  for (const char* m : {"GetIDCode", "GetZFYInfo", "ReadDeviceResolution",
                        "ReadDeviceBatteryDumpEnergy"}) {
    EXPECT_FALSE(Call(m, R"({"password":"777888"})").new_state) << m;
  }
}

TEST_F(MethodsTest, WrittenRecordIsReadBackByteForByte) {
  Json::Value data = Parse(R"({"password":"777888","user_no":"000007",
      "user_name":"张三","unit_no":"","unit_name":"单位"})");
  // Set on the parsed value so that these bytes reach the handler without passing through the JSON
  // reader first.
  data["serial"] = std::string("\xD5\xC5\xC8\xFD\x01");  // not UTF-8
  MethodResult r = HandleMethod("WriteZFYInfo", data, state_, context_);
  ASSERT_EQ(r.err_code, kOk);
  EXPECT_TRUE(r.data.isNull());
  ASSERT_TRUE(r.new_state);
  // The handler was called directly, so the new state has to be stored by hand before GetZFYInfo
  // can see the record.
  state_ = *r.new_state;

  r = Call("GetZFYInfo", R"({"password":"777888"})");
  EXPECT_EQ(r.data["serial"].asString(), "\xD5\xC5\xC8\xFD\x01");
  EXPECT_EQ(r.data["user_no"], "000007");
  EXPECT_EQ(r.data["user_name"], "张三");
  // An empty field is a legal value for the record; only a missing member or one that is not a
  // string is refused.
  EXPECT_EQ(r.data["unit_no"], "");
  EXPECT_EQ(r.data["unit_name"], "单位");
}

TEST_F(MethodsTest, WriteRecordRefusesMissingOrNonStringFields) {
  // Each request has the right password and one damaged member, so kBadRequest can come only from
  // that member. An explicit null is treated like a wrong type, not as an empty text.
  const char* const bad[] = {
      // user_no missing
      R"({"password":"777888","serial":"1","user_name":"a","unit_no":"3","unit_name":"b"})",
      // digits sent as a number
      R"({"password":"777888","serial":"1","user_no":42,"user_name":"a","unit_no":"3","unit_name":"b"})",
      R"({"password":"777888","serial":null,"user_no":"2","user_name":"a","unit_no":"3","unit_name":"b"})",
  };
  for (const char* data : bad) {
    const MethodResult r = Call("WriteZFYInfo", data);
    EXPECT_EQ(r.err_code, kBadRequest) << data;
    EXPECT_FALSE(r.new_state) << data;
  }
}

TEST_F(MethodsTest, SyncDevTimeStoresClockAndZoneOfTheLastRequest) {
  MethodResult r = Apply(
      "SyncDevTime",
      R"({"password":"777888","time":"2021-01-01 07:30:00","timeZone":-5})");
  ASSERT_EQ(r.err_code, kOk) << r.msg;
  EXPECT_EQ(state_.clock, "2021-01-01 07:30:00");
  // time_zone is optional in the state, so a zone of 0 stays distinct from no zone at all.
  EXPECT_EQ(state_.time_zone, -5);

  // A request without a zone leaves no zone behind from the earlier one.
  r = Apply("SyncDevTime", R"({"password":"777888","time":"2020-11-09 17:26:11"})");
  ASSERT_EQ(r.err_code, kOk) << r.msg;
  EXPECT_EQ(state_.clock, "2020-11-09 17:26:11");
  EXPECT_FALSE(state_.time_zone);
}

TEST_F(MethodsTest, SyncDevTimeRefusesBadZone) {
  // The accepted range is -12 to 14 in whole numbers, so -13 and 15 test the values just outside
  // it. An explicit null is refused although leaving the member out is allowed.
  for (const char* zone : {R"("8")", "8.5", "480", "-13", "15", "null"}) {
    // The zone is pasted in without added quotes, so each entry keeps its own JSON type: "8" with
    // its quotes is a string, 8.5 is a real number.
    const std::string data =
        std::string(R"({"password":"777888","time":"2020-11-09 17:26:11","timeZone":)") +
        zone + "}";
    EXPECT_EQ(Call("SyncDevTime", data).err_code, kBadRequest) << zone;
  }
  // Both ends of the range are included. 8.0 passes because its value is whole, even though it is
  // written as a real number.
  for (const char* zone : {"-12", "0", "14", "8.0"}) {
    const std::string data =
        std::string(R"({"password":"777888","time":"2020-11-09 17:26:11","timeZone":)") +
        zone + "}";
    EXPECT_EQ(Call("SyncDevTime", data).err_code, kOk) << zone;
  }
}

TEST(ClockTextTest, Judges) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The date must exist in the calendar: 2000 is divisible by 400 and has a 29 February, while
  // 1900 is divisible by 100 but not by 400 and has none. Hours end at 23, minutes and seconds at
  // 59, so a leap second is refused. The layout is fixed too: a one-digit day, a "T" separator or
  // a trailing space fails.
  const Case cases[] = {
      {"2020-11-09 17:26:11", true},  {"2024-02-29 23:59:59", true},
      {"2000-02-29 00:00:00", true},  {"2021-02-29 00:00:00", false},
      {"1900-02-29 00:00:00", false}, {"2021-04-31 00:00:00", false},
      {"2020-13-01 00:00:00", false}, {"2020-00-10 00:00:00", false},
      {"2020-11-00 00:00:00", false}, {"2020-11-09 24:00:00", false},
      {"2020-11-09 23:60:00", false}, {"2020-11-09 23:59:60", false},
      {"2020-11-09T17:26:11", false}, {"2020-11-9 17:26:11", false},
      {"2020-11-09 17:26:11 ", false}, {"2020/11/09 17:26:11", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidClockText(c.text), c.valid) << c.text;
  }
}

// Covers the handler rather than the checker: a text without a time of day, a number in place of
// text, and no time at all give the same code.
TEST_F(MethodsTest, SyncDevTimeRefusesBadClockText) {
  EXPECT_EQ(Call("SyncDevTime", R"({"password":"777888","time":"2020-11-09"})").err_code,
            kBadRequest);
  EXPECT_EQ(Call("SyncDevTime", R"({"password":"777888","time":20201109})").err_code,
            kBadRequest);
  EXPECT_EQ(Call("SyncDevTime", R"({"password":"777888"})").err_code, kBadRequest);
}

TEST_F(MethodsTest, SetMsdcSwitchesStorageMode) {
  // SampleState leaves the storage mode at its default. If that were already "msdc", the check
  // after the call would prove nothing.
  ASSERT_EQ(state_.storage_mode, "normal");
  ASSERT_EQ(Apply("SetMSDC", R"({"password":"777888"})").err_code, kOk);
  EXPECT_EQ(state_.storage_mode, "msdc");
}

struct UpdatePasswordCase {
  const char* name;
  const char* data;  // the "data" member; "" for none
  int code;
};

// Uses Apply from MethodsTest, so a changed password is in force for the calls that follow in the
// same test.
class UpdatePasswordTest
    : public MethodsTest,
      public ::testing::WithParamInterface<UpdatePasswordCase> {};

TEST_P(UpdatePasswordTest, ChangesOnlyWithTheOldPassword) {
  const UpdatePasswordCase& c = GetParam();
  const MethodResult r = Apply("updatepwd", c.data);
  EXPECT_EQ(r.err_code, c.code) << r.msg;
  if (c.code == kOk) {
    // The request spells the password with JSON escapes; decoded it is the five characters a,
    // quote, b, backslash, c. The escapes must be gone from the stored text, or the later
    // Init_Device call would not match.
    EXPECT_EQ(state_.password, "a\"b\\c");
    EXPECT_EQ(Call("Init_Device", R"({"IDCode":"777888"})").err_code, kWrongPassword);
    EXPECT_EQ(Call("Init_Device", R"({"IDCode":"a\"b\\c"})").err_code, kOk);
  } else {
    // The state is checked as well as new_state, so the old password is known to remain after each
    // refusal.
    EXPECT_FALSE(r.new_state);
    EXPECT_EQ(state_.password, "777888");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePasswordTest,
    ::testing::Values(
        UpdatePasswordCase{"ToolForm", R"({"newpwd":"a\"b\\c","oldpwd":"777888"})", kOk},
        UpdatePasswordCase{"WrongOld", R"({"newpwd":"a\"b\\c","oldpwd":"123456"})",
                           kWrongPassword},
        UpdatePasswordCase{"NewMissing", R"({"oldpwd":"777888"})", kBadRequest},
        UpdatePasswordCase{"OldMissing", R"({"newpwd":"a\"b\\c"})", kBadRequest},
        UpdatePasswordCase{"NewEmpty", R"({"newpwd":"","oldpwd":"777888"})", kBadRequest},
        UpdatePasswordCase{"OldAsNumber", R"({"newpwd":"a\"b\\c","oldpwd":777888})",
                           kBadRequest},
        UpdatePasswordCase{"NoData", "", kBadRequest}),
    [](const auto& info) { return std::string(info.param.name); });

// A complete request without a password. Sex and remark are empty on purpose, since these two may
// be empty while others such as name and education may not.
const char kFaceData[] = R"({"name":"张三","sex":"","birthday":"1990-01-01",
    "IDCard":"11010119900101123X","nativePlace":"北京","telephone":"13800000000",
    "IDCardAddr":"addr","liveAddr":"live","education":"本科","isMarriage":2,
    "remark":""})";

TEST_F(MethodsTest, FaceInfoCreatesThePersonsDirectoryInStorage) {
  const MethodResult r = Call("FaceInfo", kFaceData);
  ASSERT_EQ(r.err_code, kOk) << r.msg;
  // FaceInfo leaves its result on disk, so there is no recorder state to replace.
  EXPECT_FALSE(r.new_state);
  const std::filesystem::path dir = r.data["absolute"].asString();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_EQ(dir, storage_.root() / "11010119900101123X");
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  std::ifstream info(dir / "face_info.json");
  // The empty braces become the end-of-stream iterator, so the whole file is read. A file that
  // could not be opened gives an empty text, which then fails in Parse.
  std::string text((std::istreambuf_iterator<char>(info)), {});
  // Comparing parsed values ignores member order and white space in the file, but not a lost,
  // added or altered member.
  EXPECT_EQ(Parse(text), Parse(kFaceData));

  // The same person again reuses the directory.
  EXPECT_EQ(Call("FaceInfo", kFaceData).data["absolute"].asString(), dir.string());
}

TEST_F(MethodsTest, FaceInfoRefusesIncompleteParticulars) {
  struct Case {
    const char* name;
    const char* member;
    Json::Value value;  // null: member removed
  };
  // isMarriage must be the integer 1 or 2, so 0 and 3 are the neighbours on each side and "1" has
  // the wrong type. The empty and missing entries test two separate rules, as remark may be empty
  // but not absent.
  const Case cases[] = {
      {"name missing", "name", Json::Value()},
      {"remark missing", "remark", Json::Value()},
      {"name empty", "name", ""},
      {"IDCard empty", "IDCard", ""},
      {"education empty", "education", ""},
      {"telephone as number", "telephone", 138},
      {"isMarriage 0", "isMarriage", 0},
      {"isMarriage 3", "isMarriage", 3},
      {"isMarriage as text", "isMarriage", "1"},
      {"isMarriage missing", "isMarriage", Json::Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value data = Parse(kFaceData);
    if (c.value.isNull()) {
      data.removeMember(c.member);
    } else {
      data[c.member] = c.value;
    }
    EXPECT_EQ(HandleMethod("FaceInfo", data, state_, context_).err_code,
              kBadRequest);
  }
  // Checked after all the cases: validation has to finish before the directory is made, or a
  // refused request would leave one behind.
  EXPECT_TRUE(std::filesystem::is_empty(storage_.path()));
}

TEST_F(MethodsTest, FaceInfoNeverLeavesStorage) {
  // These requests succeed instead of being refused, because the card number is reduced to a
  // usable directory name. The parent must equal the storage root exactly, which rules out a
  // nested path inside it as well as one outside.
  for (const char* id : {"../../escape", "/etc", "..", "a/../../b", "C:\\x"}) {
    SCOPED_TRACE(id);
    Json::Value data = Parse(kFaceData);
    data["IDCard"] = id;
    const MethodResult r = HandleMethod("FaceInfo", data, state_, context_);
    ASSERT_EQ(r.err_code, kOk) << r.msg;
    const std::filesystem::path dir = r.data["absolute"].asString();
    EXPECT_EQ(dir.parent_path(), storage_.root());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
}

TEST_F(MethodsTest, FaceInfoWithoutStorageFails) {
  // The request itself is valid, so the failure counts as the recorder's own and not as a bad
  // request.
  context_.storage_dir.clear();
  EXPECT_EQ(Call("FaceInfo", kFaceData).err_code, kInternalError);
}

TEST_F(MethodsTest, UnknownMethodsAreRefused) {
  // The password is right, so only the name can cause the refusal. Names are case-sensitive, and
  // "heartbeat" is not among the methods handled here. IsKnownMethod has to agree with
  // HandleMethod on each of them.
  for (const char* m : {"init_device", "Release_Device", "heartbeat", ""}) {
    const MethodResult r = Call(m, R"({"password":"777888"})");
    EXPECT_EQ(r.err_code, kUnknownMethod) << m;
    EXPECT_TRUE(IsKnownMethod("Init_Device"));
    EXPECT_FALSE(IsKnownMethod(m));
  }
}

}  // namespace
}  // namespace recsim
