// The small pure parts: adb's output, the choice of recorders, the
// password's sources, the place of adb and of the audit database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "adb_output.h"
#include "core/fleet_forward.h"
#include "app.h"
#include "host.h"
#include "password.h"
#include "selection.h"

namespace velkorctl {
namespace {

using ::testing::ElementsAre;

TEST(AdbOutputTest, DevicesListGivesSerialsAndStates) {
  // As adb 29 prints it, with a daemon note that only reaches standard error
  // in real life and a CR LF list as on Windows.
  auto list = ParseAdbDevices(
      "* daemon started successfully\r\nList of devices attached\r\nemulator-5554\tdevice\r\n"
      "127.0.0.1:20011\toffline\r\nR58M\tunauthorized\r\n\r\n");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].serial, "emulator-5554");
  EXPECT_EQ((*list)[0].state, "device");
  EXPECT_EQ((*list)[1].state, "offline");
  EXPECT_EQ((*list)[2].state, "unauthorized");
  EXPECT_TRUE(ParseAdbDevices("List of devices attached\n\n")->empty());
  EXPECT_FALSE(ParseAdbDevices("adb: usage: unknown command devicez\n"));
}

TEST(AdbOutputTest, ForwardPortIsOneNumber) {
  struct Case {
    const char* output;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"35021\n", 35021}, {"35021", 35021}, {"8888\r\n", 8888}, {"65535\n", 65535},
      {"", std::nullopt}, {"\n", std::nullopt}, {"0\n", std::nullopt}, {"65536\n", std::nullopt},
      {"123456\n", std::nullopt}, {"adb: error: no devices/emulators found\n", std::nullopt},
      {"35021\n35022\n", std::nullopt}, {" 35021\n", std::nullopt}, {"-1\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(velkor::ParseForwardPort(c.output), c.port) << c.output;
}

std::vector<AttachedRecorder> Attached(std::vector<std::string> serials) {
  std::vector<AttachedRecorder> out;
  for (auto& s : serials) out.push_back({s, "device"});
  return out;
}

TEST(SelectionTest, ChoosesAsAdbWould) {
  struct Case {
    const char* name;
    std::vector<std::string> attached;
    SelectionRequest request;
    std::vector<std::string> chosen;
    std::vector<std::string> notAttached;
    int exitStatus;
  } cases[] = {
      {"one attached, nothing said", {"a"}, {}, {"a"}, {}, 0},
      {"none attached", {}, {}, {}, {}, 1},
      {"two attached, nothing said", {"a", "b"}, {}, {}, {}, 2},
      {"all", {"a", "b", "c"}, {{}, true, std::nullopt}, {"a", "b", "c"}, {}, 0},
      {"all of none", {}, {{}, true, std::nullopt}, {}, {}, 1},
      {"-s twice, one missing", {"a", "b"}, {{"b", "x", "b"}, false, std::nullopt}, {"b"}, {"x"}, 0},
      {"-s and --all", {"a"}, {{"a"}, true, std::nullopt}, {}, {}, 2},
      {"ANDROID_SERIAL", {"a", "b"}, {{}, false, std::string("b")}, {"b"}, {}, 0},
      {"ANDROID_SERIAL not attached", {"a"}, {{}, false, std::string("z")}, {}, {"z"}, 0},
      {"-s beats ANDROID_SERIAL", {"a", "b"}, {{"a"}, false, std::string("b")}, {"a"}, {}, 0},
      {"empty ANDROID_SERIAL is none", {"a"}, {{}, false, std::string("")}, {"a"}, {}, 0},
  };
  for (const Case& c : cases) {
    Selection selection = ChooseRecorders(Attached(c.attached), c.request);
    EXPECT_EQ(selection.chosen, c.chosen) << c.name;
    EXPECT_EQ(selection.notAttached, c.notAttached) << c.name;
    EXPECT_EQ(selection.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(selection.error.empty(), c.exitStatus == 0) << c.name;
  }
}

TEST(PasswordTest, FileBeatsEnvironmentBeatsPrompt) {
  PasswordSources sources;
  sources.readFile = [](const std::string& path) -> Outcome<std::string> {
    if (path == "good") return std::string("s3cret\r\nignored\n");
    if (path == "empty") return std::string("\n");
    return Status::Failed("cannot read the password file " + path);
  };
  sources.prompt = [] { return std::optional<std::string>("typed"); };
  EXPECT_EQ(ObtainPassword(sources).value(), "typed");
  sources.environment = "fromenv";
  EXPECT_EQ(ObtainPassword(sources).value(), "fromenv");
  sources.file = "good";
  EXPECT_EQ(ObtainPassword(sources).value(), "s3cret");
  sources.file = "empty";
  EXPECT_EQ(ObtainPassword(sources).error(), "the password file empty is empty");
  sources.file = "missing";
  EXPECT_EQ(ObtainPassword(sources).error(), "cannot read the password file missing");
}

TEST(PasswordTest, NoSourceSaysWhereToGiveIt) {
  PasswordSources none;
  EXPECT_THAT(ObtainPassword(none).error(), ::testing::HasSubstr("--password-file"));
  PasswordSources emptyEnv;
  emptyEnv.environment = "";
  EXPECT_FALSE(ObtainPassword(emptyEnv).ok());
  PasswordSources nothingTyped;
  nothingTyped.prompt = [] { return std::optional<std::string>(""); };
  EXPECT_FALSE(ObtainPassword(nothingTyped).ok());
}

TEST(PasswordTest, CommandLineFormsAreRecognised) {
  for (const char* yes : {"--password", "--password=x", "-p", "--pwd=1"}) EXPECT_TRUE(IsPasswordArgument(yes)) << yes;
  for (const char* no : {"--password-file", "--password-file=f", "-s", "pass", "--passwordfile"}) {
    EXPECT_FALSE(IsPasswordArgument(no)) << no;
  }
}

TEST(AdbProgramTest, FlagThenBesideTheProgramThenPath) {
  auto exists = [](const std::string& path) { return path == "/opt/v/adb/adb" || path == "C:\\V\\adb\\adb.exe"; };
  auto check = [](const AdbProgram& got, const char* directory, const char* program) {
    EXPECT_EQ(got.directory, directory);
    EXPECT_EQ(got.program, program);
  };
  check(ChooseAdbProgram(std::string("/usr/bin/adb"), "/opt/v", exists, false), "/usr/bin", "adb");
  check(ChooseAdbProgram(std::string("myadb"), "/opt/v", exists, false), "", "myadb");
  check(ChooseAdbProgram(std::nullopt, "/opt/v", exists, false), "/opt/v/adb", "adb");
  check(ChooseAdbProgram(std::nullopt, "/opt/w", exists, false), "", "adb");
  check(ChooseAdbProgram(std::nullopt, "C:\\V", exists, true), "C:\\V\\adb", "adb.exe");
  check(ChooseAdbProgram(std::string("D:\\tools\\adb.exe"), "C:\\V", exists, true), "D:\\tools", "adb.exe");
}

TEST(AuditPathTest, UserDataFolderOfEachPlatform) {
  std::map<std::string, std::string> env;
  auto getenv = [&](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(DefaultAuditPath(getenv, false), std::nullopt);
  env["HOME"] = "/home/ann";
  EXPECT_EQ(DefaultAuditPath(getenv, false), "/home/ann/.local/share/velkor/audit.db");
  env["XDG_DATA_HOME"] = "/data";
  EXPECT_EQ(DefaultAuditPath(getenv, false), "/data/velkor/audit.db");
  env["XDG_DATA_HOME"] = "";
  EXPECT_EQ(DefaultAuditPath(getenv, false), "/home/ann/.local/share/velkor/audit.db");
  EXPECT_EQ(DefaultAuditPath(getenv, true), std::nullopt);
  env["LOCALAPPDATA"] = "C:\\Users\\ann\\AppData\\Local";
  EXPECT_EQ(DefaultAuditPath(getenv, true), "C:\\Users\\ann\\AppData\\Local\\velkor\\audit.db");
}

}  // namespace
}  // namespace velkorctl
