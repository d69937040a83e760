// SPDX-License-Identifier: Apache-2.0
// The early build's login password: the environment's setting, else the
// build's default, and only ever six decimal digits.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/library.h"

namespace velkor {
namespace {

struct PasswordCase {
  const char* name;
  const char* environmentValue;  // nullptr: the variable is not set
  std::string buildDefault;
  std::optional<std::string> password;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
  *os << c.name;
}

class EarlyLoginPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(EarlyLoginPasswordTest, ChoosesAndChecksThePassword) {
  const PasswordCase& c = GetParam();
  EXPECT_EQ(EarlyLoginPassword(c.environmentValue, c.buildDefault), c.password);
}

const PasswordCase kPasswordCases[] = {
    {"UnsetTakesDefault", nullptr, "123456", "123456"},
    {"EnvironmentWins", "654321", "123456", "654321"},
    {"AllZeros", "000000", "123456", "000000"},
    {"FiveDigits", "12345", "123456", std::nullopt},
    {"SevenDigits", "1234567", "123456", std::nullopt},
    {"Letter", "12a456", "123456", std::nullopt},
    {"Empty", "", "123456", std::nullopt},
    {"Blank", "12 456", "123456", std::nullopt},
    {"TrailingNewline", "12345\n", "123456", std::nullopt},
    {"Sign", "+12345", "123456", std::nullopt},
    {"FullWidthDigits", "\xEF\xBC\x91\xEF\xBC\x92", "123456", std::nullopt},
    // A bad setting is refused, not replaced by the default.
    {"BadEnvironmentDoesNotFallBack", "abc", "123456", std::nullopt},
    {"BadDefaultWithUnsetEnvironment", nullptr, "12345", std::nullopt},
    {"EmptyDefaultWithUnsetEnvironment", nullptr, "", std::nullopt},
    {"GoodEnvironmentOverBadDefault", "246810", "bad", "246810"},
};

INSTANTIATE_TEST_SUITE_P(Settings, EarlyLoginPasswordTest, ::testing::ValuesIn(kPasswordCases));

}  // namespace
}  // namespace velkor
