// SPDX-License-Identifier: Apache-2.0
// A request sent as it is: judged before any recorder is touched, and sent
// with the run's password filled in.
#include "fleet/raw_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velkor::fleet {
namespace {

using ::testing::HasSubstr;

// Checks ParseRawRequest, which turns a text into a request or a kInvalidArgument status, and
// WithPassword, which turns a parsed request into the text to send. The first table judges texts
// with the parser alone. The second hands each parsed value straight to WithPassword, so its texts
// must all parse.
TEST(RawRequestTest, ARequestIsJudgedBeforeAnythingIsSent) {
  struct Case {
    const char* text;
    bool ok;
    // Compared only in rows where ok is true. Among those, the two Get requests and the one with
    // no method expect false; the others expect true, even FaceInfo with empty data.
    bool changes;
    const char* says;
  } cases[] = {
      {R"({"method":"GetIDCode","seq":1})", true, false, ""},
      {R"({"method":"GetZFYInfo"})", true, false, ""},
      {R"({"method":"WriteZFYInfo","data":{"user_name":"张三","serial":"1234567"}})", true, true, ""},
      {R"({"method":"SyncDevTime","data":{"time":"2026-01-01 00:00:00"}})", true, true, ""},
      {R"({"method":"SetMSDC"})", true, true, ""},
      {R"({"method":"updatepwd","data":{"newpwd":"654321"}})", true, true, ""},
      {R"({"method":"FaceInfo","data":{}})", true, true, ""},
      {R"({"seq":1})", true, false, ""},
      {"not json", false, false, "one JSON object"},
      {"[1]", false, false, "one JSON object"},
      {R"({"method":"GetIDCode","data":[1]})", false, false, "\"data\" must be an object"},
      {R"({"method":"GetIDCode","data":{"password":"123456"}})", false, false, "leave the password out"},
      {R"({"method":"GetIDCode","password":"123456"})", false, false, "leave the password out"},
      // 78 bytes where the record holds 32: refused, nothing sent.
      {R"({"method":"WriteZFYInfo","data":{"user_name":"一二三四五六七八九十一二三四五六七八九十一二三四五六"}})", false, false,
       "user_name is 78 bytes; the record holds 32"},
      {R"({"method":"WriteZFYInfo","data":{"serial":"12345678"}})", false, false, "serial is 8 bytes; the record holds 7"},
      {R"({"method":"WriteZFYInfo","data":{"unit_no":5}})", false, false, "unit_no must be a text"},
  };
  for (const Case& c : cases) {
    Result<RawRequest> request = ParseRawRequest(c.text);
    // ASSERT, because the lines below read a message or a value according to c.ok; a mismatch ends
    // the test and leaves the later rows unrun.
    ASSERT_EQ(request.ok(), c.ok) << c.text << ": " << request.status().ToString();
    if (!c.ok) {
      EXPECT_EQ(request.status().cause(), Cause::kInvalidArgument) << c.text;
      EXPECT_THAT(request.status().message(), HasSubstr(c.says)) << c.text;
      continue;
    }
    EXPECT_EQ(request.value().changesRecorder, c.changes) << c.text;
  }
}

// A request without data gets a data object to hold the password. For updatepwd the password also
// becomes oldpwd, but only when that is absent: a given "o" stays and just password is added.
TEST(RawRequestTest, ThePasswordIsFilledInWhereTheRequestLeftItOut) {
  struct Case {
    const char* text;
    // Compared as a whole string, so key order counts: data comes before method though the input
    // has them the other way round.
    const char* sent;
  } cases[] = {
      {R"({"method":"GetIDCode"})", R"({"data":{"password":"pw"},"method":"GetIDCode"})"},
      {R"({"method":"SetMSDC","data":{"x":1},"seq":2})", R"({"data":{"password":"pw","x":1},"method":"SetMSDC","seq":2})"},
      {R"({"method":"updatepwd","data":{"newpwd":"n"}})",
       R"({"data":{"newpwd":"n","oldpwd":"pw","password":"pw"},"method":"updatepwd"})"},
      {R"({"method":"updatepwd","data":{"newpwd":"n","oldpwd":"o"}})",
       R"({"data":{"newpwd":"n","oldpwd":"o","password":"pw"},"method":"updatepwd"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithPassword(ParseRawRequest(c.text).value(), "pw"), c.sent) << c.text;
}

}  // namespace
}  // namespace velkor::fleet
