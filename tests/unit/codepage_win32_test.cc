// SPDX-License-Identifier: Apache-2.0
// Conversion between UTF-8 and the ANSI code page on Windows. The code page
// is the computer's (under wine the process's, from LC_ALL or LANG when it
// starts), so the cases of that code page run: CTest runs this program in
// the Chinese code page 936 and in the Western 1252, and VELKOR_EXPECT_ACP
// tells which one the run asked for. The cases POSIX shares in the Chinese
// code page are in codepage_test.cc.
#include <windows.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/env.h"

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
           {"Latin letter GBK has", "caf\xC3\xA9", "caf\xA8\xA6"},
           {"character GBK lacks (Thai)",
            "a\xE0\xB8\x81"
            "b",
            "a?b"},
           {"beyond U+FFFF: one ? per UTF-16 unit", "a" + kGrin + kZhangSanUtf8, "a??" + kZhangSanGbk},
           {"sequence cut short at the end", kZhangSanUtf8 + "\xE4\xB8", kZhangSanGbk + "?"},
       },
       {
           {"euro sign", "\x80", kEuroUtf8},
           {"lead byte with nothing after it", kZhangSanGbk + "\x81", kZhangSanUtf8 + "?"},
       }},
      {1252,
       {
           {"Latin letter", "caf\xC3\xA9", "caf\xE9"},
           {"euro sign", kEuroUtf8, "\x80"},
           {"Chinese name", "Li " + kZhangSanUtf8, "Li ??"},
           {"beyond U+FFFF", kGrin, "??"},
           {"invalid byte",
            "a\xFF"
            "b",
            "a?b"},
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
    EXPECT_EQ(DefaultEnv().Utf8ToAnsi(c.from), c.to) << c.name;
  }
}

TEST(CodePageTest, AnsiToUtf8) {
  const CodePageCases* cases = CasesOfThisCodePage();
  if (cases == nullptr) GTEST_SKIP() << "no cases for code page " << ::GetACP();
  for (const Conversion& c : cases->toUtf8) {
    EXPECT_EQ(DefaultEnv().AnsiToUtf8(c.from), c.to) << c.name;
  }
}

TEST(CodePageTest, HostsCrtLocaleDoesNotMatter) {
  // The conversion follows the system's code page, not the C runtime
  // locale the host may have chosen.
  const CodePageCases* cases = CasesOfThisCodePage();
  if (cases == nullptr) GTEST_SKIP() << "no cases for code page " << ::GetACP();
  std::string before = ::setlocale(LC_ALL, nullptr);
  ASSERT_NE(::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(DefaultEnv().Utf8ToAnsi(cases->toAnsi[0].from), cases->toAnsi[0].to);
  EXPECT_EQ(DefaultEnv().AnsiToUtf8(cases->toUtf8[0].from), cases->toUtf8[0].to);
  ::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace velkor::platform
