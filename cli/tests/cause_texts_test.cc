// SPDX-License-Identifier: Apache-2.0
// The cause table: a text of its own for every cause the library has, and
// the failure shown as that text with the words of whoever failed after it.
#include "cause_texts.h"

#include <gtest/gtest.h>

#include <set>

namespace velkorctl {
namespace {

using velkor::Cause;
using velkor::Status;

// Every cause of the list: CauseName knows each one and calls the first
// value past the list "unknown".
std::vector<Cause> EveryCause() {
  std::vector<Cause> causes;
  for (int i = 0; std::string(velkor::CauseName(static_cast<Cause>(i))) != "unknown"; ++i) {
    causes.push_back(static_cast<Cause>(i));
  }
  return causes;
}

TEST(CauseTextsTest, EveryCauseHasATextOfItsOwn) {
  std::vector<Cause> causes = EveryCause();
  ASSERT_GE(causes.size(), 20u);
  std::set<std::string> texts;
  for (Cause cause : causes) {
    std::string text = CauseText(cause);
    EXPECT_NE(text, "unknown failure") << velkor::CauseName(cause);
    EXPECT_FALSE(text.empty()) << velkor::CauseName(cause);
    EXPECT_TRUE(texts.insert(text).second) << "two causes read \"" << text << "\"";
    EXPECT_EQ(CauseNamed(velkor::CauseName(cause)), cause) << velkor::CauseName(cause);
  }
  EXPECT_EQ(CauseNamed("no such cause"), std::nullopt);
}

TEST(CauseTextsTest, TheTextsUsersMeetMost) {
  EXPECT_STREQ(CauseText(Cause::kAdbMissing), "adb is not installed or not found");
  EXPECT_STREQ(CauseText(Cause::kUnauthorized), "recorder not authorized: accept the prompt on the recorder");
  EXPECT_STREQ(CauseText(Cause::kWrongPassword), "wrong password");
}

TEST(CauseTextsTest, FailureTextKeepsTheWordsOfWhoFailedAsTheDetail) {
  struct Case {
    Status status;
    const char* shown;
  } cases[] = {
      {Status::Ok(), ""},
      {Status::Failure(Cause::kUnauthorized, "adb: error: device unauthorized."),
       "recorder not authorized: accept the prompt on the recorder: adb: error: device unauthorized."},
      {Status::Failure(Cause::kNoDevice, "not attached"), "not attached"},
      {Status::Failure(Cause::kNoReply, ""), "no reply from the recorder"},
      {Status::Refused(401, "login (Init_Device): refused (errCode 401)").As(Cause::kWrongPassword),
       "wrong password: login (Init_Device): refused (errCode 401)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureText(c.status), c.shown) << c.status.ToString();
}

}  // namespace
}  // namespace velkorctl
