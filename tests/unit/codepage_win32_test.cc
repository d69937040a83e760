// Conversion between UTF-8 and the ANSI code page on Windows. The code page
// is the computer's (under wine the process's, from LC_ALL or LANG when it
// starts), so the cases of that code page run: CTest runs this program in
// the Chinese code page 936 and in the Western 1252, and VELKOR_EXPECT_ACP
// tells which one the run asked for.
#include <windows.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, beyond U+FFFF, in no ANSI code page
const std::string kEuroUtf8 = "\xE2\x82\xAC";

struct Conversion {
  const char* name;
  std::string from;
  std::string to;
};

struct CodePageCases {
  UINT codePage;
  std::vector<Conversion> toAnsi;
  std::vector<Conversion> toUtf8;
};

const std::vector<CodePageCases>& AllCases() {
  static const std::vector<CodePageCases> cases = {
      {936,
       {
           {"Chinese name", kZhangSanUtf8, kZhangSanGbk},
           {"ASCII", "ZFY0001 user_no=42 ~!@#$%^&*()", "ZFY0001 user_no=42 ~!@#$%^&*()"},
           {"empty", "", ""},
           {"Latin letter GBK has", "caf\xC3\xA9", "caf\xA8\xA6"},
           {"character GBK lacks (Thai)", "a\xE0\xB8\x81" "b", "a?b"},
           {"beyond U+FFFF: one ? per UTF-16 unit", "a" + kGrin + kZhangSanUtf8, "a??" + kZhangSanGbk},
           {"invalid byte", "a\xFF" "b", "a?b"},
           {"overlong form", "\xC0\x80" + kZhangSanUtf8, "??" + kZhangSanGbk},
           {"sequence cut short at the end", kZhangSanUtf8 + "\xE4\xB8", kZhangSanGbk + "?"},
       },
       {
           {"Chinese name", kZhangSanGbk, kZhangSanUtf8},
           {"ASCII", "unit_no 310000000001", "unit_no 310000000001"},
           {"empty", "", ""},
           {"euro sign", "\x80", kEuroUtf8},
           {"lead byte with nothing after it", kZhangSanGbk + "\x81", kZhangSanUtf8 + "?"},
       }},
      {1252,
       {
           {"Latin letter", "caf\xC3\xA9", "caf\xE9"},
           {"euro sign", kEuroUtf8, "\x80"},
           {"Chinese name", "Li " + kZhangSanUtf8, "Li ??"},
           {"beyond U+FFFF", kGrin, "??"},
           {"invalid byte", "a\xFF" "b", "a?b"},
       },
       {
           {"Latin letter", "caf\xE9", "caf\xC3\xA9"},
           {"euro sign", "\x80", kEuroUtf8},
           {"GBK bytes read as Western letters", kZhangSanGbk, "\xC3\x95\xC3\x85\xC3\x88\xC3\xBD"},
           {"byte 1252 leaves undefined", "a\x81", "a\xC2\x81"},
       }},
  };
  return cases;
}

const CodePageCases* CasesOfThisCodePage() {
  for (const auto& cases : AllCases()) {
    if (cases.codePage == ::GetACP()) return &cases;
  }
  return nullptr;
}

TEST(CodePageTest, IsTheOneThisRunAskedFor) {
  const char* expected = std::getenv("VELKOR_EXPECT_ACP");
  if (expected == nullptr) GTEST_SKIP() << "VELKOR_EXPECT_ACP is not set";
  EXPECT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(CodePageTest, Utf8ToAnsi) {
  const CodePageCases* cases = CasesOfThisCodePage();
  if (cases == nullptr) GTEST_SKIP() << "no cases for code page " << ::GetACP();
  for (const Conversion& c : cases->toAnsi) {
    EXPECT_EQ(Utf8ToAnsi(c.from), c.to) << c.name;
  }
}

TEST(CodePageTest, AnsiToUtf8) {
  const CodePageCases* cases = CasesOfThisCodePage();
  if (cases == nullptr) GTEST_SKIP() << "no cases for code page " << ::GetACP();
  for (const Conversion& c : cases->toUtf8) {
    EXPECT_EQ(AnsiToUtf8(c.from), c.to) << c.name;
  }
}

TEST(CodePageTest, LongTextConvertsWhole) {
  if (::GetACP() != 936) GTEST_SKIP() << "needs code page 936";
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 500; ++i) {
    utf8 += kZhangSanUtf8 + "x";
    gbk += kZhangSanGbk + "x";
  }
  EXPECT_EQ(Utf8ToAnsi(utf8), gbk);
  EXPECT_EQ(AnsiToUtf8(gbk), utf8);
}

TEST(CodePageTest, HostsCrtLocaleDoesNotMatter) {
  // The conversion follows the system's code page, not the C runtime
  // locale the host may have chosen.
  const CodePageCases* cases = CasesOfThisCodePage();
  if (cases == nullptr) GTEST_SKIP() << "no cases for code page " << ::GetACP();
  std::string before = ::setlocale(LC_ALL, nullptr);
  ASSERT_NE(::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Utf8ToAnsi(cases->toAnsi[0].from), cases->toAnsi[0].to);
  EXPECT_EQ(AnsiToUtf8(cases->toUtf8[0].from), cases->toUtf8[0].to);
  ::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace velkor::platform
