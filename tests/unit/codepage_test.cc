// SPDX-License-Identifier: Apache-2.0
// Conversion between UTF-8 and the ANSI code page in the Chinese code page
// (GBK, 936), the same on POSIX (the locale of the environment) and Windows
// (the process's code page; a run in another one leaves these cases out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "test_env.h"

namespace velkor::platform {
namespace {

const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";

struct Conversion {
  const char* name;
  std::string from;
  std::string to;
};

class GbkCodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.active()) GTEST_SKIP() << "this run is not in the Chinese code page";
  }

  velkor::testing::ScopedLocale locale_{"zh_CN.GBK"};
};

TEST_F(GbkCodePageTest, Utf8ToAnsi) {
  const std::vector<Conversion> cases = {
      {"Chinese name", kZhangSanUtf8, kZhangSanGbk},
      {"ASCII", "ZFY0001 user_no=42 ~!@#$%^&*()", "ZFY0001 user_no=42 ~!@#$%^&*()"},
      {"empty", "", ""},
      // The replacement character is not in GBK either.
      {"invalid byte",
       "a\xFF"
       "b",
       "a?b"},
      {"overlong form", "\xC0\x80" + kZhangSanUtf8, "??" + kZhangSanGbk},
  };
  for (const Conversion& c : cases) EXPECT_EQ(DefaultEnv().Utf8ToAnsi(c.from), c.to) << c.name;
}

TEST_F(GbkCodePageTest, AnsiToUtf8) {
  const std::vector<Conversion> cases = {
      {"Chinese name", kZhangSanGbk, kZhangSanUtf8},
      {"ASCII", "unit_no 310000000001 ~!@#$%^&*()", "unit_no 310000000001 ~!@#$%^&*()"},
      {"empty", "", ""},
  };
  for (const Conversion& c : cases) EXPECT_EQ(DefaultEnv().AnsiToUtf8(c.from), c.to) << c.name;
}

TEST_F(GbkCodePageTest, LongTextConvertsWhole) {
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 500; ++i) {
    utf8 += kZhangSanUtf8 + "x";
    gbk += kZhangSanGbk + "x";
  }
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(utf8), gbk);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(gbk), utf8);
}

}  // namespace
}  // namespace velkor::platform
