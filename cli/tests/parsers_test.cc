// SPDX-License-Identifier: Apache-2.0
// The small pure parts of the front end: the forwarded port adb prints,
// the password's sources, and the place of adb.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adb_choice.h"
#include "core/fleet_forward.h"
#include "password.h"
#include "platform/child_environment.h"

namespace velkorctl {
namespace {

// The whole output must be one number from 1 to 65535 with at most a line end after it; a second
// line, a leading space or a sign spoils it. The two numbers that are too large guard against a
// cast to 16 bits, which would turn 65536 into 0 and 123456 into the plausible port 57920.
TEST(ForwardPortTest, IsOneNumber) {
  struct Case {
    const char* output;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"35021\n", 35021},
      {"35021", 35021},
      {"8888\r\n", 8888},
      {"65535\n", 65535},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"0\n", std::nullopt},
      {"65536\n", std::nullopt},
      {"123456\n", std::nullopt},
      {"adb: error: no devices/emulators found\n", std::nullopt},
      {"35021\n35022\n", std::nullopt},
      {" 35021\n", std::nullopt},
      {"-1\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(velkor::ParseForwardPort(c.output), c.port) << c.output;
}

// Sources are added from the weakest to the strongest and stay set, so each new answer shows that
// the added source wins over those below it.
TEST(PasswordTest, FileBeatsEnvironmentBeatsPrompt) {
  PasswordSources sources;
  sources.readFile = [](const std::string& path) -> velkor::Result<std::string> {
    // The first line alone is the password, and its CR LF is not part of it.
    if (path == "good") return std::string("s3cret\r\nignored\n");
    if (path == "empty") return std::string("\n");
    return velkor::Status::Failure(velkor::Cause::kInvalidArgument, "cannot read the password file " + path);
  };
  sources.prompt = [] { return std::optional<std::string>("typed"); };
  EXPECT_EQ(ObtainPassword(sources).value(), "typed");
  sources.environment = "fromenv";
  EXPECT_EQ(ObtainPassword(sources).value(), "fromenv");
  sources.file = "good";
  EXPECT_EQ(ObtainPassword(sources).value(), "s3cret");
  // The environment and the prompt could still answer here, yet an empty or unreadable file is an
  // error: a file that was asked for does not fall back to a weaker source.
  sources.file = "empty";
  EXPECT_EQ(ObtainPassword(sources).status().message(), "the password file empty is empty");
  sources.file = "missing";
  EXPECT_EQ(ObtainPassword(sources).status().message(), "cannot read the password file missing");
}

TEST(PasswordTest, NoSourceSaysWhereToGiveIt) {
  PasswordSources none;
  EXPECT_THAT(ObtainPassword(none).status().message(), ::testing::HasSubstr("--password-file"));
  // A variable that is set but empty counts as no password, and so does an empty line typed at the
  // prompt.
  PasswordSources emptyEnv;
  emptyEnv.environment = "";
  EXPECT_FALSE(ObtainPassword(emptyEnv).ok());
  PasswordSources nothingTyped;
  nothingTyped.prompt = [] { return std::optional<std::string>(""); };
  EXPECT_FALSE(ObtainPassword(nothingTyped).ok());
}

// Read by anyone but the user, the password is the group's or everyone's;
// what else the mode allows (writing, running, the special bits) is not
// this check's concern.
TEST(PasswordTest, AFileOthersMayReadIsRefusedNamingItsMode) {
  // Modes are octal, as chmod takes them. 0622 passes because 2 is the write bit and no one else
  // can read. When both group and others may read, as in 0644, the message names the others; 0640
  // names the group. The mode is shown in four digits, so 02640 keeps its special bit as 2640.
  struct Case {
    unsigned mode;
    const char* says;  // "" for a file kept private
  } cases[] = {
      {0600, ""},
      {0400, ""},
      {0700, ""},
      {0000, ""},
      {0622, ""},
      {04700, ""},
      {0644, "the password file /x/p is readable by others (mode 0644): make it private with chmod 600"},
      {0604, "the password file /x/p is readable by others (mode 0604): make it private with chmod 600"},
      {0640, "the password file /x/p is readable by its group (mode 0640): make it private with chmod 600"},
      {0660, "the password file /x/p is readable by its group (mode 0660): make it private with chmod 600"},
      {0666, "the password file /x/p is readable by others (mode 0666): make it private with chmod 600"},
      {02640, "the password file /x/p is readable by its group (mode 2640): make it private with chmod 600"},
  };
  for (const Case& c : cases) {
    velkor::Status judged = JudgePasswordFileMode("/x/p", c.mode);
    EXPECT_EQ(judged.ok(), *c.says == '\0') << std::oct << c.mode;
    // A good status has an empty message, so the same comparison serves the private modes, whose
    // text is "".
    EXPECT_EQ(judged.message(), c.says) << std::oct << c.mode;
    if (!judged.ok()) {
      EXPECT_EQ(judged.cause(), velkor::Cause::kInvalidArgument);
    }
  }
}

// "-" is standard input, whatever mode a file of that name would have.
TEST(PasswordTest, StandardInputIsReadForDashAndNotJudged) {
  // Both file functions are set to spoil the result: reading "-" as a file would fail, and mode
  // 0666 would be refused. An answer of "typed in" therefore shows that neither had a say, and
  // that "-" goes before the environment.
  PasswordSources sources;
  sources.file = "-";
  sources.environment = "fromenv";
  sources.readFile = [](const std::string& path) -> velkor::Result<std::string> {
    return velkor::Status::Failure(velkor::Cause::kInvalidArgument, "read " + path);
  };
  sources.filePermissions = [](const std::string&) { return std::optional<unsigned>(0666); };
  sources.standardInputLine = [] { return std::optional<std::string>("typed in"); };
  EXPECT_EQ(ObtainPassword(sources).value(), "typed in");
  // As with an empty file, an empty line is an error of its own and the environment is not tried.
  sources.standardInputLine = [] { return std::optional<std::string>(""); };
  EXPECT_EQ(ObtainPassword(sources).status().message(), "no password on standard input (--password-file -)");
  sources.standardInputLine = nullptr;
  EXPECT_FALSE(ObtainPassword(sources).ok());
}

// The variable velkorctl takes its password from is one the library keeps
// from every program it starts.
TEST(PasswordTest, ThePasswordVariableIsOneOfOurSecrets) {
  bool listed = false;
  // The std::string makes this a comparison of text rather than of addresses.
  for (const char* secret : velkor::platform::kOurSecrets) listed = listed || std::string(secret) == kPasswordVariable;
  EXPECT_TRUE(listed);
}

TEST(PasswordTest, CommandLineFormsAreRecognised) {
  // The refused forms include --password-file, which begins with --password: a test of the prefix
  // alone would take it for a password on the command line.
  for (const char* yes : {"--password", "--password=x", "-p", "--pwd=1"}) EXPECT_TRUE(IsPasswordArgument(yes)) << yes;
  for (const char* no : {"--password-file", "--password-file=f", "-s", "pass", "--passwordfile"}) {
    EXPECT_FALSE(IsPasswordArgument(no)) << no;
  }
}

TEST(AdbChoiceTest, FlagThenBesideTheProgramThenPath) {
  // Knows just these two paths. The flag's rows name files it denies, so they also show that a
  // place given by flag is taken without asking whether it exists.
  auto exists = [](const std::string& path) { return path == "/opt/v/adb/adb" || path == "C:\\V\\adb\\adb.exe"; };
  // An empty directory stands for PATH, so a file right under a root must keep its root: "/adb"
  // gives "/" and "C:\adb.exe" gives "C:\". On Windows a forward slash divides too, but the shown
  // path is joined with a backslash, hence "D:/tools\adb.exe".
  struct Case {
    std::optional<std::string> flag;
    const char* programDirectory;
    bool windows;
    const char* directory;
    const char* program;
    const char* shown;
  } cases[] = {
      {std::string("/usr/bin/adb"), "/opt/v", false, "/usr/bin", "adb", "/usr/bin/adb"},
      {std::string("myadb"), "/opt/v", false, "", "myadb", "myadb on PATH"},
      {std::string("/adb"), "/opt/v", false, "/", "adb", "/adb"},
      {std::string("tools/adb"), "/opt/v", false, "tools", "adb", "tools/adb"},
      {std::nullopt, "/opt/v", false, "/opt/v/adb", "adb", "/opt/v/adb/adb"},
      {std::nullopt, "/opt/w", false, "", "adb", "adb on PATH"},
      {std::nullopt, "", false, "", "adb", "adb on PATH"},
      {std::nullopt, "C:\\V", true, "C:\\V\\adb", "adb.exe", "C:\\V\\adb\\adb.exe"},
      {std::string("D:\\tools\\adb.exe"), "C:\\V", true, "D:\\tools", "adb.exe", "D:\\tools\\adb.exe"},
      {std::string("D:/tools/adb.exe"), "C:\\V", true, "D:/tools", "adb.exe", "D:/tools\\adb.exe"},
      {std::string("C:\\adb.exe"), "C:\\V", true, "C:\\", "adb.exe", "C:\\adb.exe"},
  };
  for (const Case& c : cases) {
    velkor::AdbPlace got = ChooseAdb(c.flag, c.programDirectory, exists, c.windows);
    std::string name = c.flag.value_or("(none)") + " in " + c.programDirectory;
    EXPECT_EQ(got.directory, c.directory) << name;
    EXPECT_EQ(got.program, c.program) << name;
    EXPECT_EQ(AdbShown(got, c.windows), c.shown) << name;
  }
}

}  // namespace
}  // namespace velkorctl
