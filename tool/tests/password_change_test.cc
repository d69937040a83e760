// SPDX-License-Identifier: Apache-2.0
// The password change: its checks, the "updatepwd" request bytes and how
// the reply is judged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tool/core/json_text.h"
#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PasswordChangeTest : public DialogTest {
 protected:
  // LogIn has to leave no calls or boxes on record, since tests below compare exact lists without
  // calling Forget first.
  void SetUp() override {
    Start();
    LogIn();
  }
  // Fills the boxes directly in the fake host; the click on IDC_MODIFY_PASSWORD that follows makes
  // the core use them.
  void Enter(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation) {
    host_.texts[IDC_OLD_PASSWORD] = oldPassword;
    host_.texts[IDC_NEW_PASSWORD] = newPassword;
    host_.texts[IDC_CONFIRM_PASSWORD] = confirmation;
  }
};

TEST_F(PasswordChangeTest, AnEmptyBoxOrADifferentConfirmationSendsNothing) {
  struct Case {
    const char* oldPassword;
    const char* newPassword;
    const char* confirmation;
    const char* shown;
  };
  // An empty box is reported ahead of a mismatch: with "654321" and an empty confirmation both
  // hold, and modify_pwd is shown. The comparison heeds case and the whole length, so "6543210"
  // does not pass for "654321".
  const Case cases[] = {
      {"", "654321", "654321", "zh:modify_pwd"}, {"123456", "", "", "zh:modify_pwd"},
      {"123456", "654321", "", "zh:modify_pwd"}, {"123456", "", "654321", "zh:modify_pwd"},
      {"123456", "Abc", "abc", "zh:not_same"},    {"123456", "654321", "6543210", "zh:not_same"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldPassword) + "|" + c.newPassword + "|" + c.confirmation);
    Forget();
    Enter(c.oldPassword, c.newPassword, c.confirmation);
    host_.Click(IDC_MODIFY_PASSWORD);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.shown));
    EXPECT_THAT(lib_.calls, IsEmpty());
  }
}

TEST_F(PasswordChangeTest, TheRequestIsOneLineWithFixedSeqAndCrLf) {
  Enter("123456", "123456", "123456");  // the same as the old one is sent all the same
  // The reply is queued before the click because sending, receiving and judging all happen within
  // it.
  lib_.replies.push_back(std::string("{\"errCode\":200}"));
  host_.Click(IDC_MODIFY_PASSWORD);
  ASSERT_THAT(lib_.sent, ElementsAre(
      "{\"data\":{\"newpwd\":\"123456\",\"oldpwd\":\"123456\"},\"method\":\"updatepwd\",\"request\":true,"
      "\"seq\":22140}\r\n"));
  EXPECT_THAT(lib_.Functions(), ElementsAre("VELKOR_API_SendMsg", "VELKOR_API_RecvMsg"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:modify_su"));
  EXPECT_EQ(host_.texts[IDC_PASSWORD], "123456") << "the login box is not touched";
  EXPECT_EQ(host_.texts[IDC_NEW_PASSWORD], "123456");
}

TEST_F(PasswordChangeTest, PasswordsAreEscapedSoTheRequestStaysJson) {
  // Each of these breaks a JSON string if copied in raw. The fourth ends in byte 5C, which is also
  // the ASCII backslash, and the last would close the string and add a member named x.
  const std::string passwords[] = {"a\"b", "c\\d", std::string("tab\there"), "\xD5\xC5\x95\x5C", "\",\"x\":\""};
  for (const std::string& newPassword : passwords) {
    SCOPED_TRACE(newPassword);
    Forget();
    Enter("old\"\\", newPassword, newPassword);
    lib_.replies.push_back(std::string("{\"errCode\":200}"));
    host_.Click(IDC_MODIFY_PASSWORD);
    ASSERT_EQ(lib_.sent.size(), 1u);
    const std::string& line = lib_.sent[0];
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    const auto root = ParseJson(line);
    ASSERT_TRUE(root && root->isObject()) << line;
    EXPECT_EQ((*root)["data"]["newpwd"].asString(), newPassword);
    EXPECT_EQ((*root)["data"]["oldpwd"].asString(), "old\"\\");
    // Catches a password that parses but has smuggled in a further member.
    EXPECT_EQ((*root)["data"].size(), 2u);
    // The order is looked up in the raw line, as it cannot be told from the lookups by name above.
    EXPECT_LT(line.find("\"newpwd\""), line.find("\"oldpwd\""));
  }
}

TEST_F(PasswordChangeTest, OnlyAnIntegerErrCode200IsSuccess) {
  struct Case {
    std::string reply;
    const char* shown;
  };
  // The value counts, not its notation: 200.0 passes, while 200.5 and the string "200" do not.
  // 4294967496 is 2^32 + 200 and would turn into 200 if cut to 32 bits. Replies that are no
  // object, or are nested 2000 deep, must end in the ordinary failure box too.
  const Case cases[] = {
      {"{\"errCode\":200,\"method\":\"updatepwd\",\"seq\":22140}", "zh:modify_su"},
      {"{\"errCode\":200.0}", "zh:modify_su"},
      {"{\"errCode\":200} trailing text", "zh:modify_su"},
      {"/* c */ {\"errCode\":200}", "zh:modify_su"},
      {"{\"errCode\":\"200\"}", "zh:modify_e"},
      {"{\"errCode\":401,\"msg\":\"wrong password\"}", "zh:modify_e"},
      {"{\"errCode\":200.5}", "zh:modify_e"},
      {"{\"errCode\":4294967496}", "zh:modify_e"},
      {"{\"seq\":22140}", "zh:modify_e"},
      {"not json", "zh:modify_e"},
      {"[200]", "zh:modify_e"},
      {"200", "zh:modify_e"},
      {"\"errCode\"", "zh:modify_e"},
      {std::string(2000, '['), "zh:modify_e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 60));
    Forget();
    Enter("123456", "654321", "654321");
    lib_.replies.push_back(c.reply);
    host_.Click(IDC_MODIFY_PASSWORD);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.shown));
  }
}

TEST_F(PasswordChangeTest, SendAndReceiveFailures) {
  Enter("123456", "654321", "654321");
  // Both -1 and 0 from the send count as failure, and after it no reply is waited for.
  lib_.sendResult = -1;
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:send_err"));
  EXPECT_THAT(lib_.Functions(), ElementsAre("VELKOR_API_SendMsg"));

  // Forget clears the records but not the boxes, so the passwords entered at the top serve all
  // three clicks.
  Forget();
  lib_.sendResult = 0;
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:send_err"));

  Forget();
  // With sendResult empty the fake's send succeeds again, and the nullopt reply then plays a
  // recorder that does not answer.
  lib_.sendResult.reset();
  lib_.replies.push_back(std::nullopt);
  host_.Click(IDC_MODIFY_PASSWORD);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:send_timeout"));
}

}  // namespace
}  // namespace dorvane::testing
