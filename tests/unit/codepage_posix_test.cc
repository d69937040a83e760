// SPDX-License-Identifier: Apache-2.0
// Conversion between UTF-8 and the code page of the environment's locale,
// read at each call. The cases Windows shares are in codepage_test.cc.
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/env.h"

namespace velkor::platform {
namespace {

// The same two characters in both encodings, three bytes each in UTF-8 and two each in GBK, so
// either constant is the expected result of converting the other.
const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";
// U+FFFD, which marks bytes that could not be decoded.
const std::string kReplacementUtf8 = "\xEF\xBF\xBD";
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, not in GBK

// Sets LC_ALL for the test and puts the previous value back afterwards.
class LocaleTest : public ::testing::Test {
 protected:
  // A variable that was absent before is removed again, since LC_ALL set to an empty string is not
  // the same state as LC_ALL unset.
  void TearDown() override {
    if (saved_) {
      ::setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }

  void UseLocale(const char* name) {
    // The value is saved on the first call alone. A test that switches locale several times thus
    // gets back the value from before the test, not one it set itself.
    if (!captured_) {
      const char* previous = ::getenv("LC_ALL");
      if (previous != nullptr) saved_ = previous;
      captured_ = true;
    }
    // Builds a locale object just to learn whether the name is installed. Neither the process's
    // nor the thread's current locale changes.
    locale_t probe = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    // The fatal failure returns from this helper before LC_ALL is touched. When SetUp made the
    // call, GoogleTest then leaves out the test body.
    ASSERT_NE(probe, static_cast<locale_t>(0)) << "locale " << name << " is not installed (localedef)";
    ::freelocale(probe);
    ASSERT_EQ(::setenv("LC_ALL", name, 1), 0);
  }

 private:
  // Kept apart from saved_, because an empty saved_ can also mean that LC_ALL was looked up and
  // found unset.
  bool captured_ = false;
  std::optional<std::string> saved_;
};

class GbkLocaleTest : public LocaleTest {
 protected:
  void SetUp() override { UseLocale("zh_CN.GBK"); }
};

TEST_F(GbkLocaleTest, CharacterTheCodePageLacksBecomesQuestionMark) {
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(kGrin), "?");
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("a" + kGrin + kZhangSanUtf8), "a?" + kZhangSanGbk);
}

// The cut-short E4 B8 gives two question marks, one for each byte left over, not one for the
// broken character.
TEST_F(GbkLocaleTest, InvalidUtf8BecomesQuestionMarkAndTheRestConverts) {
  // The replacement character is not in GBK either.
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("\xFF"), "?");
  // A character cut short at the end.
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(kZhangSanUtf8 + "\xE4\xB8"), kZhangSanGbk + "??");
}

TEST_F(GbkLocaleTest, InvalidGbkBecomesReplacementCharacterAndTheRestConverts) {
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("\xFF"), kReplacementUtf8);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("\xFF" + kZhangSanGbk), kReplacementUtf8 + kZhangSanUtf8);
  // The literal is split because a hex escape takes every hex digit that follows: "\xFFa" would be
  // read as one escape.
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(kZhangSanGbk + "\xFF"
                                                   "a"),
            kZhangSanUtf8 + kReplacementUtf8 + "a");
  // A lead byte with nothing after it.
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(kZhangSanGbk + "\x81"), kZhangSanUtf8 + kReplacementUtf8);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("a\x81"), "a" + kReplacementUtf8);
}

class Utf8LocaleTest : public LocaleTest {
 protected:
  void SetUp() override { UseLocale("zh_CN.UTF-8"); }
};

// The text has characters of one, two, three and four bytes, so each length of UTF-8 sequence
// passes through both directions.
TEST_F(Utf8LocaleTest, ValidTextIsUnchanged) {
  const std::string text = "abc " + kZhangSanUtf8 + kGrin + "\xC3\xA9";
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(text), text);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(text), text);
}

TEST_F(Utf8LocaleTest, InvalidByteBecomesReplacementCharacter) {
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("a\xFF"
                                    "b"),
            "a" + kReplacementUtf8 + "b");
  // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids. Each of its three bytes is
  // replaced separately.
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("\xED\xA0\x80"), kReplacementUtf8 + kReplacementUtf8 + kReplacementUtf8);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("a\xFF"
                                    "b"),
            "a" + kReplacementUtf8 + "b");
}

class CLocaleTest : public LocaleTest {
 protected:
  void SetUp() override { UseLocale("C"); }
};

TEST_F(CLocaleTest, ChineseBecomesQuestionMarksAndAsciiStays) {
  // Valid UTF-8 is counted by character: three bytes, one character, one question mark.
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("\xE5\xBC\xA0"), "?");
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi("Li " + kZhangSanUtf8), "Li ??");
}

TEST_F(CLocaleTest, BytesAboveAsciiBecomeReplacementCharacters) {
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("ok"), "ok");
  // No byte pairs are recognised in this locale, so the two GBK characters give four replacements,
  // one per byte.
  EXPECT_EQ(DefaultEnv().AnsiToUtf8("a" + kZhangSanGbk),
            "a" + kReplacementUtf8 + kReplacementUtf8 + kReplacementUtf8 + kReplacementUtf8);
}

// Uses the base fixture, as the test picks its locales itself. Going back to GBK at the end would
// expose a converter kept from the UTF-8 step.
TEST_F(LocaleTest, EachCallReadsTheLocaleOfTheEnvironmentAfresh) {
  UseLocale("zh_CN.GBK");
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(kZhangSanUtf8), kZhangSanGbk);
  UseLocale("zh_CN.UTF-8");
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(kZhangSanUtf8), kZhangSanUtf8);
  UseLocale("zh_CN.GBK");
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(kZhangSanGbk), kZhangSanUtf8);
}

TEST_F(LocaleTest, HostsOwnLocaleIsLeftAlone) {
  // The host has chosen its own locale, not the environment's.
  const std::string hostBefore = ::setlocale(LC_ALL, nullptr);
  ASSERT_NE(::setlocale(LC_ALL, "C"), nullptr);
  // Changes just the environment variable. The process's locale stays "C", so the two conversions
  // below can succeed only by reading the environment.
  UseLocale("zh_CN.GBK");
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(kZhangSanUtf8), kZhangSanGbk);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(kZhangSanGbk), kZhangSanUtf8);
  EXPECT_STREQ(::setlocale(LC_ALL, nullptr), "C");
  ::setlocale(LC_ALL, hostBefore.c_str());
}

}  // namespace
}  // namespace velkor::platform
