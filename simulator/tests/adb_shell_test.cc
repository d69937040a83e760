// SPDX-License-Identifier: Apache-2.0
#include "adb_shell.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace recsim::adb {
namespace {

// Checks two ways of running shell text: RunShellCommand gets one whole line, while
// InteractiveShell gets bytes and must cut them into lines itself. Each ShellCase row passes
// through Runs, which compares the output and both flags. The last test feeds one shell object
// several times, so it relies on the partial line and the exit state kept between calls.
struct ShellCase {
  const char* name;
  const char* line;
  const char* output;
  bool enable;
  bool exit;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellCommandTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCommandTest, Runs) {
  const ShellCase& c = GetParam();
  const ShellOutcome outcome = RunShellCommand(c.line);
  EXPECT_EQ(outcome.output, c.output);
  EXPECT_EQ(outcome.enable_service, c.enable);
  EXPECT_EQ(outcome.exit, c.exit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellCommandTest,
    ::testing::Values(
        ShellCase{"Adbenable", "adbenable", "", true, false},
        ShellCase{"AdbenableWithBlanksAndCr", "  adbenable \r", "", true, false},
        ShellCase{"Echo", "echo  a\tb  c", "a b c\n", false, false},
        ShellCase{"EchoNothing", "echo", "\n", false, false},
        ShellCase{"Exit", "exit", "", false, true},
        ShellCase{"Unknown", "ls -l /sdcard", "sh: ls: not found\n", false, false},
        // Only the whole word counts.
        ShellCase{"AdbenableLookalike", "adbenable2", "sh: adbenable2: not found\n",
                  false, false},
        ShellCase{"Blank", " \t", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InteractiveShellTest, RunsCompleteLinesUntilExit) {
  InteractiveShell shell;
  EXPECT_TRUE(shell.Feed("echo o").empty()) << "no line end yet";
  // With the "echo o" held from before, this completes four lines: echo one, adbenable, an empty
  // line and exit. The echo behind exit gives no outcome, hence 4 and not 5.
  auto outcomes = shell.Feed("ne\r\nadbenable\n\nexit\necho never\n");
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].output, "one\n");
  EXPECT_TRUE(outcomes[1].enable_service);
  EXPECT_FALSE(outcomes[2].ran) << "an empty line runs nothing";
  EXPECT_TRUE(outcomes[3].exit);
  EXPECT_TRUE(shell.Feed("adbenable\n").empty()) << "nothing after exit";
}

}  // namespace
}  // namespace recsim::adb
