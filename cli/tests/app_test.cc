// SPDX-License-Identifier: Apache-2.0
// velkorctl's runs over recorders faked at the core's Recorder interface:
// the command line, the choice of recorders, exit statuses, output, the
// audit rows and the password's absence from everything written.
#include "app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "command_table.h"
#include "fake_recorder.h"
#include "fleet/adb_source.h"
#include "fleet/audit_log.h"
#include "host.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkorctl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using velkor::Cause;
using velkor::Record;
using velkor::fleet::AuditLog;
using velkor::fleet::AuditRow;
using velkor::fleet::RecorderSource;
using velkor::fleet::RecordFromJson;
using velkor::fleet::testing::BorrowedSource;
using velkor::fleet::testing::FakeDevice;
using velkor::fleet::testing::FakeSource;
using velkor::testing::TempDir;

// Shared by the environment and the fake recorders, and unlike any ordinary output, so a plain
// text search shows whether it leaked.
constexpr char kPassword[] = "s3cret-246810";

// Runs the whole program in-process with its surroundings replaced: environment, file modes,
// standard input and recorders come from members a test may change between runs. File reading and
// the audit database are real and stay inside the temporary folder. Each Run starts with empty
// output, while the fleet and the audit rows carry over from one run to the next.
class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    env_["VELKOR_PASSWORD"] = kPassword;
    env_["XDG_DATA_HOME"] = folder_.File("data");
  }

  // The password matches the one in the environment, so a test has to break something on purpose
  // to see a failure. The reference points into fleet_ and must not be used once a test replaces
  // the fleet.
  FakeDevice& Add(const std::string& serial) {
    FakeDevice& recorder = fleet_->Add(serial);
    recorder.password = kPassword;
    return recorder;
  }

  ExitCode Run(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    AppContext context;
    context.out = &out_;
    context.err = &err_;
    context.progressOnTerminal = terminal_;
    // Looks in env_ and not in the real environment, so a variable set on the developer's machine
    // cannot change a result. A missing name is nullopt, which differs from a variable set to
    // nothing.
    context.getenv = [this](const char* name) -> std::optional<std::string> {
      auto found = env_.find(name);
      if (found == env_.end()) return std::nullopt;
      return found->second;
    };
    // The real reading, so a failure carries the OS's own reason.
    context.readFile = ReadWholeFile;
    // A file without an entry has no mode to judge, as on a system without permission bits. The
    // modes are made up here, so the tests do not depend on the umask or on chmod.
    context.filePermissions = [this](const std::string& path) -> std::optional<unsigned> {
      auto found = modes_.find(path);
      if (found == modes_.end()) return std::nullopt;
      return found->second;
    };
    context.standardInputLine = [this] { return standardInput_; };
    context.hostUser = "ann";
    // No adb is ever found beside the program, so without --adb the place stays the bare name for
    // PATH to resolve.
    context.fileExists = [](const std::string&) { return false; };
    // Records the adb place that the options led to. The source handed out only borrows fleet_, so
    // its counters and devices can still be read after the run has destroyed the source.
    context.makeSource = [this](const velkor::AdbPlace& adb) -> std::unique_ptr<RecorderSource> {
      adb_ = adb;
      if (realAdb_) return velkor::fleet::MakeAdbSource(velkor::platform::DefaultEnv(), adb);
      return std::make_unique<BorrowedSource>(*fleet_);
    };
    return RunVelkorctl(arguments, context);
  }

  std::vector<Json::Value> JsonLines() const {
    std::vector<Json::Value> lines;
    std::istringstream in(out_.str());
    std::string line;
    while (std::getline(in, line)) {
      Json::Value value;
      // A line that does not parse fails the test but still adds a value, so the indexes of later
      // lines stay right.
      EXPECT_TRUE(Json::Reader().parse(line, value)) << line;
      lines.push_back(value);
    }
    return lines;
  }

  std::string Write(const std::string& name, const std::string& content) const {
    velkor::testing::WriteFile(folder_.File(name), content);
    return folder_.File(name);
  }
  bool HasPasswordHint() const { return err_.str().find("--password-file") != std::string::npos; }
  static bool HasSubstrIn(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // Opens the file a run leaves under XDG_DATA_HOME, for all recorders. Both value() calls take
  // success for granted, so call it after a run that has audited something.
  std::vector<AuditRow> History() {
    auto audit = AuditLog::Open(folder_.File("data/velkor/audit.db"), "ann");
    return audit.value().History(std::nullopt).value();
  }

  TempDir folder_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<FakeSource> fleet_ = std::make_unique<FakeSource>();
  std::ostringstream out_;
  std::ostringstream err_;
  bool terminal_ = false;
  bool realAdb_ = false;  // the real source over whatever --adb names
  velkor::AdbPlace adb_;
  std::map<std::string, unsigned> modes_;     // permission bits by file; none: not judged
  std::optional<std::string> standardInput_;  // its first line
};

// A plain pointer for reading counters; fleet_ remains the owner, so the pointer is stale once
// fleet_ is given another source.
FakeSource* Keep(std::unique_ptr<FakeSource>& fleet) { return fleet.get(); }

TEST_F(AppTest, BadUsageExitsTwoBeforeAnyRecorderIsTouched) {
  Add("a");
  // A second recorder makes a bare "info" ambiguous, which one of the cases relies on.
  Add("b");
  // The header lacks user_name and the columns after it; the first one missing is the one named.
  std::string roster = Write("bad.csv", "serial,user_no\n");
  const std::string missingRoster = folder_.File("missing.csv");
  const std::string rosterFolder = folder_.File("roster-folder");
  std::filesystem::create_directories(rosterFolder);
  // The OS's words follow: "No such file or directory", "The system cannot
  // find the file specified."
  const std::string missingSays = "cannot read the roster " + missingRoster + ": ";
  const std::string folderSays = "cannot read the roster " + rosterFolder + ": is a directory";
  struct Case {
    std::vector<std::string> arguments;
    // Points into missingSays and folderSays for two cases, so those strings must outlive the
    // table.
    const char* says;
  } cases[] = {
      {{}, "a command is required"},
      {{"frobnicate"}, "frobnicate"},
      {{"info", "--frob"}, "--frob"},
      {{"-s", "a", "frobnicate"}, "unknown command \"frobnicate\""},
      {{"info", "extra"}, "unexpected argument \"extra\""},
      {{"info", "--jobs", "-1"}, "--jobs"},
      {{"-s", "a", "--all", "info"}, "not both"},
      {{"info"}, "2 recorders attached: choose with -s SERIAL or --all"},
      {{"send", "not json", "--all"}, "one JSON object"},
      {{"send", "[1]", "--all"}, "one JSON object"},
      {{"assign"}, "--roster"},
      {{"assign", "--roster", missingRoster}, missingSays.c_str()},
      {{"assign", "--roster", rosterFolder}, folderSays.c_str()},
      {{"assign", "--roster", roster}, "bad.csv:1: missing column user_name"},
      {{"history", "--json", "--csv"}, "not both"},
      {{"--password", kPassword, "info", "--all"}, "never taken from the command line"},
      {{"info", "--all", "--password=" + std::string(kPassword)}, "never taken from the command line"},
  };
  for (const Case& c : cases) {
    FakeSource* fleet = Keep(fleet_);
    EXPECT_EQ(Run(c.arguments), ExitCode::kUsage) << ::testing::PrintToString(c.arguments);
    EXPECT_THAT(err_.str(), HasSubstr(c.says)) << ::testing::PrintToString(c.arguments);
    // Two cases put the password on the command line, where a message that quotes the offending
    // argument would print it.
    EXPECT_THAT(err_.str() + out_.str(), Not(HasSubstr(kPassword)));
    EXPECT_EQ(fleet->recordersMade(), 0) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(AppTest, AProblemOfTheCommandLineIsNamedWithTheUsageLine) {
  // Each expected text spans the line end, or stops short of it for the last case, which pins the
  // order: the problem first, then the usage. An option before the command still gets that
  // command's usage, as "--frob info" shows. For --wait, -1 and 86401 are the nearest values
  // outside its range.
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"frobnicate"},
       "velkorctl: unknown command \"frobnicate\"\nusage: velkorctl COMMAND [OPTIONS]; velkorctl --help lists the "
       "commands\n"},
      {{"--frob", "info"}, "velkorctl: unknown option --frob\nusage: velkorctl info [-s SERIAL]..."},
      {{"info", "--frob"}, "velkorctl: unknown option --frob\nusage: velkorctl info [-s SERIAL]..."},
      {{"assign", "--jobs", "x", "--roster", "r.csv"},
       "--jobs: a count of 0 or more\nusage: velkorctl assign --roster"},
      {{"send"}, "JSON is required\nusage: velkorctl send JSON"},
      {{"udisk", "--all", "--wait", "-1"}, "--wait: a number of seconds from 0 to 86400\nusage: velkorctl udisk"},
      {{"udisk", "--all", "--wait", "86401"}, "--wait: a number of seconds from 0 to 86400"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments), ExitCode::kUsage) << ::testing::PrintToString(c.arguments);
    EXPECT_THAT(err_.str(), HasSubstr(c.says)) << ::testing::PrintToString(c.arguments);
    // Standard output stays empty, so a script reading it cannot take a complaint for a result.
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(AppTest, HelpListsEveryCommandOfTheTable) {
  ASSERT_EQ(Run({"--help"}), ExitCode::kOk);
  for (const Command& command : Commands()) {
    EXPECT_THAT(out_.str(), HasSubstr(command.name));
    EXPECT_THAT(out_.str(), HasSubstr(command.help));
    // The blank after the name makes this a whole-word prefix: a usage line copied from another
    // row of the table would fail.
    EXPECT_EQ(std::string(command.usage).rfind(std::string("velkorctl ") + command.name + " ", 0), 0u) << command.usage;
  }
  ASSERT_EQ(Run({"assign", "--help"}), ExitCode::kOk);
  EXPECT_THAT(out_.str(), HasSubstr("--roster"));
}

TEST_F(AppTest, VersionNamesTheProgramAndItsVersionAndTouchesNothing) {
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"--version"}), ExitCode::kOk);
  // The whole output must match, so a second line or a suffix after the third number fails as
  // well.
  EXPECT_TRUE(std::regex_match(out_.str(), std::regex("velkorctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(fleet->recordersMade(), 0);
}

// The table's two flags, seen from outside: a command that needs the
// password refuses to run without one, and one that changes a recorder (or
// reads the history) refuses an audit database it cannot open, both with
// the usage exit status before any recorder is touched.
TEST_F(AppTest, EachCommandAsksForWhatItsTableRowSays) {
  // The record's serial is the one in the roster, so assign has a recorder to work on.
  Add("a").record.serial = "R1";
  std::string roster = Write("team.csv", "serial,user_no,user_name,unit_no,unit_name\nR1,1,x,1,y\n");
  // An existing, readable file with the wrong content: the refusal has to come from opening it as
  // a database, not from a missing path.
  std::string notADatabase = Write("not-a.db", std::string(4096, 'x'));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool needsPassword;
    bool opensAudit;
  } cases[] = {
      {"devices", {"devices"}, false, false},
      {"info", {"info"}, true, false},
      {"assign", {"assign", "--roster", roster}, true, true},
      {"sync-time", {"sync-time"}, true, true},
      {"udisk", {"udisk"}, true, true},
      {"send", {"send", "{\"method\":\"GetIDCode\"}"}, true, true},
      {"history", {"history"}, false, true},
  };
  // A command added to the table without a row here fails at once, so its two flags cannot go
  // unchecked.
  ASSERT_EQ(std::size(cases), Commands().size());
  for (const Case& c : cases) {
    const Command* command = FindCommand(c.name);
    ASSERT_NE(command, nullptr) << c.name;
    EXPECT_EQ(command->needsPassword, c.needsPassword) << c.name;
    // history is the exception: it opens the audit to read it but changes no recorder.
    EXPECT_EQ(command->changesRecorder, c.opensAudit && std::string(c.name) != "history") << c.name;

    FakeSource* fleet = Keep(fleet_);
    env_.erase("VELKOR_PASSWORD");
    ExitCode withoutPassword = Run(c.arguments);
    // Compared as two booleans, so it works both ways: a command that needs a password must ask
    // for it, and one that does not must never mention it. A run failing for some other reason
    // does not count as asking.
    EXPECT_EQ(withoutPassword == ExitCode::kUsage && HasPasswordHint(), c.needsPassword) << c.name << err_.str();

    // Put back, so that the audit database is the only thing wrong with the second run.
    env_["VELKOR_PASSWORD"] = kPassword;
    std::vector<std::string> badAudit = c.arguments;
    badAudit.insert(badAudit.end(), {"--audit", notADatabase});
    ExitCode withBadAudit = Run(badAudit);
    EXPECT_EQ(withBadAudit == ExitCode::kUsage && HasSubstrIn(err_.str(), notADatabase), c.opensAudit)
        << c.name << err_.str();
    if (c.opensAudit) {
      // The counters add up over the cases, so a write slipping through in one of them would show
      // in this and the later ones.
      EXPECT_EQ(fleet->Get("a").writes + fleet->Get("a").clockSyncs, 0) << c.name;
    }
  }
}

TEST_F(AppTest, AnAuditThatCannotBeOpenedIsBadInputForEveryCommandThatOpensIt) {
  Add("a");
  // A folder where the database file should be.
  std::string folder = folder_.File("a-folder.db");
  std::filesystem::create_directories(folder);
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"sync-time"}, {"udisk"}, {"send", "{}"}, {"history"}, {"history", "--csv"}}) {
    arguments.insert(arguments.end(), {"--audit", folder});
    FakeSource* fleet = Keep(fleet_);
    EXPECT_EQ(Run(arguments), ExitCode::kUsage) << ::testing::PrintToString(arguments);
    EXPECT_THAT(err_.str(), HasSubstr(folder));
    EXPECT_EQ(fleet->recordersMade(), 0);
  }
  // With no place for it at all.
  env_.erase("XDG_DATA_HOME");
  // No --audit is given and env_ holds no other variable that could name a folder.
  for (const char* command : {"sync-time", "history"}) {
    EXPECT_EQ(Run({command}), ExitCode::kUsage) << command;
    EXPECT_THAT(err_.str(), HasSubstr("no place for the audit database")) << command;
  }
}

TEST_F(AppTest, AMissingAdbIsNamedByThePathTried) {
  realAdb_ = true;
  std::string missing = folder_.File("no-such-adb");
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"devices", "--adb", missing}, {"info", "--all", "--adb", missing}}) {
    // A missing adb is a failure of the run, status 1, and not bad usage: the command line itself
    // was well formed.
    EXPECT_EQ(Run(arguments), ExitCode::kSomeFailed);
    EXPECT_THAT(err_.str(), HasSubstr("adb is not installed or not found"));
    EXPECT_THAT(err_.str(), HasSubstr("tried " + missing + ";"));
    // An adb given with a path is tried there and nowhere else, so the message must not send the
    // reader to PATH.
    EXPECT_THAT(err_.str(), Not(HasSubstr("on PATH")));
  }
#if !defined(_WIN32)
  // At the root: the path itself, never "no-such-adb" looked up on PATH.
  EXPECT_EQ(Run({"devices", "--adb", "/no-such-adb"}), ExitCode::kSomeFailed);
  EXPECT_THAT(err_.str(), HasSubstr("tried /no-such-adb;"));
  // The slash has to survive the split into directory and program. An empty directory means adb on
  // PATH, as AdbOptionReachesTheFleet shows, which is another program.
  EXPECT_EQ(adb_.directory, "/");
#endif
}

TEST_F(AppTest, WithoutAnyPasswordSourceNothingIsTouched) {
  Add("a");
  env_.erase("VELKOR_PASSWORD");
  FakeSource* fleet = Keep(fleet_);
  // A recorder is attached and would be chosen, so the missing password is the only reason left to
  // refuse.
  EXPECT_EQ(Run({"info"}), ExitCode::kUsage);
  EXPECT_THAT(err_.str(), HasSubstr("--password-file"));
  EXPECT_EQ(fleet->recordersMade(), 0);
}

TEST_F(AppTest, PasswordFileIsRead) {
  Add("a");
  env_.erase("VELKOR_PASSWORD");
  // Ends in a line end, as an editor leaves it, which must not become part of the password.
  std::string file = Write("pw", std::string(kPassword) + "\n");
  EXPECT_EQ(Run({"info", "--password-file", file}), ExitCode::kOk) << err_.str();
}

// A password file its group or others may read is refused as ssh refuses
// such a private key, naming the file and its mode; standard input ("-")
// is exempt. A file that cannot be read says why. Nothing is touched.
TEST_F(AppTest, APasswordFileMustBePrivateAndReadable) {
  Add("a");
  env_.erase("VELKOR_PASSWORD");
  const std::string file = Write("pw", std::string(kPassword) + "\n");
  const std::string folder = folder_.File("pw-folder");
  std::filesystem::create_directories(folder);
  const std::string missing = folder_.File("no-pw");
  // A mode matters only by what it grants to group and others: 0640 is blamed on the group, 0604
  // on others, and 0644, open to both, on others. The set-user-id bit in 04600 grants no reading
  // and passes. The "-" case has mode 0644 on purpose, to show that standard input is not judged
  // by it.
  struct Case {
    const char* name;
    std::string file;
    std::optional<unsigned> mode;
    std::optional<std::string> input;
    ExitCode exit;
    std::string says;
  } cases[] = {
      {"private", file, 0600, std::nullopt, ExitCode::kOk, ""},
      {"private, read-only", file, 0400, std::nullopt, ExitCode::kOk, ""},
      {"no mode to judge (Windows)", file, std::nullopt, std::nullopt, ExitCode::kOk, ""},
      {"readable by others", file, 0644, std::nullopt, ExitCode::kUsage,
       "velkorctl: the password file " + file + " is readable by others (mode 0644): make it private with chmod 600\n"},
      {"readable by others only", file, 0604, std::nullopt, ExitCode::kUsage, "is readable by others (mode 0604)"},
      {"readable by its group", file, 0640, std::nullopt, ExitCode::kUsage, "is readable by its group (mode 0640)"},
      {"set-user-id and private", file, 04600, std::nullopt, ExitCode::kOk, ""},
      {"standard input", "-", 0644, kPassword, ExitCode::kOk, ""},
      {"standard input at its end", "-", std::nullopt, std::nullopt, ExitCode::kUsage,
       "no password on standard input (--password-file -)"},
      {"a folder", folder, 0700, std::nullopt, ExitCode::kUsage,
       "cannot read the password file " + folder + ": is a directory"},
      {"missing", missing, std::nullopt, std::nullopt, ExitCode::kUsage,
       "cannot read the password file " + missing + ": "},
  };
  for (const Case& c : cases) {
    // Otherwise the mode of an earlier case would still apply, since several cases share one file.
    modes_.clear();
    if (c.mode) modes_[c.file] = *c.mode;
    standardInput_ = c.input;
    FakeSource* fleet = Keep(fleet_);
    // The source is shared by all cases and the accepted ones have already made recorders, so a
    // refusal is judged by the count not moving.
    const int madeBefore = fleet->recordersMade();
    EXPECT_EQ(Run({"info", "-s", "a", "--password-file", c.file}), c.exit) << c.name << ": " << err_.str();
    EXPECT_THAT(err_.str(), HasSubstr(c.says)) << c.name;
    EXPECT_THAT(err_.str() + out_.str(), Not(HasSubstr(kPassword))) << c.name;
    if (c.exit == ExitCode::kUsage) {
      EXPECT_EQ(fleet->recordersMade(), madeBefore) << c.name;
    } else {
      // An exact comparison: the file's line end would show up here if it had been kept.
      EXPECT_THAT(fleet->passwordsSeen(), ::testing::Each(std::string(kPassword))) << c.name;
    }
  }
}

TEST_F(AppTest, InfoAllPrintsOneJsonObjectPerRecorderWorkingInParallel) {
  // Each recorder gets an id code equal to its serial, so a value that landed in another
  // recorder's line would be noticed.
  for (const char* serial : {"emulator-5554", "emulator-5556", "emulator-5558"}) Add(serial).idCode = serial;
  fleet_->Get("emulator-5556").battery = 42;
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"info", "--all", "--json"}), ExitCode::kOk) << err_.str();
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["serial"].asString(), "emulator-5556");
  EXPECT_EQ(lines[1]["operation"].asString(), "info");
  EXPECT_TRUE(lines[1]["ok"].asBool());
  EXPECT_TRUE(lines[1]["error"].isNull());
  EXPECT_EQ(lines[1]["values"]["id_code"].asString(), "emulator-5556");
  EXPECT_EQ(lines[1]["values"]["battery"].asInt(), 42);
  EXPECT_EQ(lines[1]["values"]["user_name"].asString(), "测试用户");
  EXPECT_EQ(lines[1]["values"]["record_serial"].asString(), "1234567");
  EXPECT_EQ(lines[1]["values"]["width"].asInt(), 1920);
  // Without --jobs all three were open together.
  EXPECT_EQ(fleet->mostAtOnce(), 3);
  EXPECT_EQ(fleet->openRecorders(), 0) << "every session is closed";
  EXPECT_EQ(err_.str(), "") << "no progress line when standard error is not a terminal";
}

TEST_F(AppTest, JobsBoundsTheRecordersWorkedOnAtOnce) {
  for (const char* serial : {"a", "b", "c", "d"}) Add(serial);
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"info", "--all", "--jobs", "2"}), ExitCode::kOk);
  // Equality checks both sides: never three at once, and not one by one either.
  EXPECT_EQ(fleet->mostAtOnce(), 2);
}

TEST_F(AppTest, OneFailedRecorderMakesTheExitStatusOne) {
  Add("a");
  Add("b").failAt = "login";
  Add("c");
  ASSERT_EQ(Run({"info", "--all"}), ExitCode::kSomeFailed);
  // The line end in front ties the match to the start of a row. The column is as wide as SERIAL
  // plus two blanks, 8 in all, so "b" is followed by seven.
  EXPECT_THAT(out_.str(), HasSubstr("\nb       failed"));
  EXPECT_THAT(out_.str(), HasSubstr("login refused"));
}

TEST_F(AppTest, ASerialNotAttachedIsReportedAndTheOthersAreDone) {
  Add("a");
  Add("b");
  // zz is not listed by adb, yet b is still worked on. The missing serial gets a line of its own
  // after the attached ones, and it alone makes the exit status 1.
  ASSERT_EQ(Run({"info", "-s", "b", "-s", "zz", "--json"}), ExitCode::kSomeFailed);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]["ok"].asBool());
  EXPECT_EQ(lines[1]["serial"].asString(), "zz");
  EXPECT_EQ(lines[1]["error"].asString(), "not attached");
}

TEST_F(AppTest, AndroidSerialChoosesAsInAdb) {
  Add("a");
  Add("b");
  // With two recorders attached and no -s, the run would be refused if the variable were ignored.
  env_["ANDROID_SERIAL"] = "b";
  ASSERT_EQ(Run({"info", "--json"}), ExitCode::kOk);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["serial"].asString(), "b");
}

TEST_F(AppTest, ProgressLineOnATerminal) {
  Add("a");
  Add("b").failAt = "open";
  terminal_ = true;
  Run({"info", "--all"});
  // A recorder that failed counts as done too, so the line reaches 2/2.
  EXPECT_THAT(err_.str(), HasSubstr("velkorctl: 2/2 done, 1 failed"));
}

TEST_F(AppTest, DevicesListsSerialAndStateWithoutAPassword) {
  Add("emulator-5554");
  Add("127.0.0.1:20011").state = "offline";
  env_.erase("VELKOR_PASSWORD");
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"devices"}), ExitCode::kOk) << err_.str();
  // An offline recorder is "ok" here, because RESULT speaks of the listing and STATE of the
  // recorder. The first column is 15 wide for the longest serial, plus two blanks.
  EXPECT_EQ(out_.str(),
            "SERIAL           RESULT  STATE\n"
            "emulator-5554    ok      device\n"
            "127.0.0.1:20011  ok      offline\n");
  // The listing comes from adb alone; no session is opened, which is why no password is needed.
  EXPECT_EQ(fleet->recordersMade(), 0);
}

TEST_F(AppTest, AdbThatFailsIsNamed) {
  fleet_->FailListing(velkor::Status::Failure(Cause::kAdbFailed, "adb devices ended with status 1: protocol fault"));
  ASSERT_EQ(Run({"devices"}), ExitCode::kSomeFailed);
  // There is no recorder to report on, so the failure goes to standard error: the cause in words,
  // then adb's own message.
  EXPECT_EQ(err_.str(), "velkorctl: adb failed: adb devices ended with status 1: protocol fault\n");
}

TEST_F(AppTest, AdbOptionReachesTheFleet) {
  Run({"devices", "--adb", "/opt/platform-tools/adb"});
  EXPECT_EQ(adb_.directory, "/opt/platform-tools");
  EXPECT_EQ(adb_.program, "adb");
  Run({"devices"});
  // The value from the first run must not linger: each run hands over its own adb place.
  EXPECT_EQ(adb_.directory, "") << "nothing beside velkorctl: adb on PATH";
  EXPECT_EQ(adb_.program, "adb");
}

// Writes the fields as they are, without quoting, so a record used here must not contain commas,
// quotes or line ends.
std::string RosterOf(const std::vector<Record>& records) {
  std::string text = "serial,user_no,user_name,unit_no,unit_name\n";
  for (const Record& r : records) {
    text += r.serial + "," + r.user_no + "," + r.user_name + "," + r.unit_no + "," + r.unit_name + "\n";
  }
  return text;
}

TEST_F(AppTest, AssignWritesEachRecordVerifiesItAndAuditsBeforeAndAfter) {
  // Matched by the serial in the recorder's record, or by adb's serial.
  Add("emulator-5554").record.serial = "R000001";
  Add("emulator-5556").record.serial = "R000002";
  // With no serial in its record, this recorder can be matched only by the serial adb gives it.
  Add("R000003").record.serial = "";
  Add("emulator-5560").record.serial = "OTHER01";  // not in the roster: left alone
  Record first{"R000001", "000101", "张三", "310000000001", "城东分局"};
  Record second{"R000002", "000102", "李四", "310000000002", "城西分局"};
  Record third{"R000003", "000103", "王五", "310000000003", "城北分局"};
  // No recorder holds this serial, so its row turns up as the fourth line, "not attached", and
  // makes the exit status 1 although the three others succeed.
  Record absent{"R000009", "000109", "赵六", "310000000009", "城南分局"};
  std::string roster = Write("team.csv", RosterOf({first, second, third, absent}));
  FakeSource* fleet = Keep(fleet_);

  ASSERT_EQ(Run({"assign", "--roster", roster, "--json"}), ExitCode::kSomeFailed) << err_.str();
  EXPECT_EQ(fleet->Get("emulator-5554").record, first);
  EXPECT_EQ(fleet->Get("emulator-5556").record, second);
  EXPECT_EQ(fleet->Get("R000003").record, third);
  EXPECT_EQ(fleet->Get("emulator-5560").writes, 0);
  EXPECT_EQ(fleet->openRecorders(), 0);

  auto lines = JsonLines();
  // Four lines for four roster rows; the recorder outside the roster gets none.
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i]["ok"].asBool()) << lines[i].toStyledString();
    EXPECT_TRUE(lines[i]["values"]["verified"].asBool());
  }
  EXPECT_EQ(lines[0]["values"]["user_name"].asString(), "张三");
  EXPECT_EQ(lines[3]["serial"].asString(), "R000009");
  EXPECT_EQ(lines[3]["error"].asString(), "not attached");

  auto rows = History();
  // Three recorders with a started and an end row each. The untouched recorder and the absent one
  // leave nothing in the audit.
  ASSERT_EQ(rows.size(), 6u);
  for (const AuditRow& row : rows) {
    if (row.serial != "emulator-5554") continue;
    if (row.state == "started") {
      // The record before the change sits in the started row, and the one read back sits in the
      // done row, so both rows are needed to see what changed.
      EXPECT_EQ(RecordFromJson(*row.recordBefore)->serial, "R000001");
      EXPECT_EQ(RecordFromJson(*row.recordBefore)->user_name, "测试用户");
    } else {
      EXPECT_EQ(row.state, "done");
      EXPECT_EQ(RecordFromJson(*row.recordAfter), first);
    }
  }
}

TEST_F(AppTest, AssignReportsVerifiedOnlyWhenTheBytesReadBackAreTheBytesMeant) {
  Add("a").record.serial = "R1";
  // Each of the two characters takes three bytes in UTF-8, so the cut falls between them. What is
  // read back is valid text, and only a comparison of the bytes can tell that it is not the name
  // meant.
  fleet_->Get("a").keepNameBytes = 3;  // keeps "张" of "张三"
  Add("b").record.serial = "R2";
  fleet_->Get("b").failAt = "write";
  std::string roster = Write("team.csv", RosterOf({{"R1", "1", "张三", "1", "x"}, {"R2", "2", "y", "2", "z"}}));
  ASSERT_EQ(Run({"assign", "--roster", roster, "--json"}), ExitCode::kSomeFailed);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0]["values"]["verified"].asBool());
  EXPECT_EQ(lines[0]["error"].asString(), "user_name reads back as \"张\", not \"张三\"");
  EXPECT_EQ(lines[1]["error"].asString(), "the connection closed without a reply");
  auto rows = History();
  // Both changes got as far as a started row before they went wrong, so each leaves a started and
  // a failed row: four in all.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const AuditRow& r) { return r.state == "failed"; }), 2);
}

TEST_F(AppTest, AssignReportsASerialAskedForButNotAttached) {
  Add("a").record.serial = "R1";
  std::string roster = Write("team.csv", RosterOf({{"R1", "1", "x", "1", "y"}}));
  // X is neither attached nor in the roster; asking for it with -s is enough for it to be
  // reported.
  ASSERT_EQ(Run({"assign", "--roster", roster, "-s", "a", "-s", "X", "--json"}), ExitCode::kSomeFailed);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 2u) << out_.str();
  EXPECT_TRUE(lines[0]["ok"].asBool());
  EXPECT_EQ(lines[1]["serial"].asString(), "X");
  EXPECT_EQ(lines[1]["cause"].asString(), "no device");
  EXPECT_EQ(lines[1]["error"].asString(), "not attached");
}

TEST_F(AppTest, AFailureShowsTheCauseTableTextThenTheWordsOfWhoFailed) {
  Add("a").failAt = "open";  // adb: device offline
  Add("b");
  ASSERT_EQ(Run({"info", "--all"}), ExitCode::kSomeFailed);
  // The table joins the cause's words and adb's message in one cell, while the JSON below keeps
  // them in two fields.
  EXPECT_THAT(out_.str(), HasSubstr("recorder offline: adb cannot reach it yet: adb: device offline"));
  ASSERT_EQ(Run({"info", "--all", "--json"}), ExitCode::kSomeFailed);
  auto lines = JsonLines();
  EXPECT_EQ(lines[0]["cause"].asString(), "offline");
  EXPECT_EQ(lines[0]["error"].asString(), "adb: device offline");
  EXPECT_TRUE(lines[1]["cause"].isNull());
}

// A roster row may name its recorder by adb serial: only that recorder is
// opened, and an adb serial never becomes the record's serial.
TEST_F(AppTest, ARosterOfAdbSerialsReachesOnlyTheRecordersItNames) {
  // In "long serial" the plain serial column holds a serial of adb's, and it is recognised as one.
  // In "unknown column" the position 44 is where foo begins: the five known names and their commas
  // take up 43 characters.
  struct Case {
    const char* name;
    std::string roster;
    ExitCode exit;
    int recordersMade;
    const char* says;
  } cases[] = {
      {"adb_serial", "adb_serial,user_no,user_name,unit_no,unit_name\nemulator-5556,1,x,1,y\n", ExitCode::kOk, 1, ""},
      {"long serial", "serial,user_no,user_name,unit_no,unit_name\nemulator-5554,1,x,1,y\n", ExitCode::kOk, 1, ""},
      {"unknown column", "serial,user_no,user_name,unit_no,unit_name,foo\nR1,1,x,1,y,z\n", ExitCode::kUsage, 0,
       "team.csv:1:44: unknown column foo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh source for each case, so the counts of recorders made and of writes start at zero.
    auto source = std::make_unique<FakeSource>();
    for (const char* serial : {"emulator-5554", "emulator-5556", "emulator-5558"}) {
      source->Add(serial).password = kPassword;
    }
    fleet_ = std::move(source);
    FakeSource* fleet = Keep(fleet_);
    std::string roster = Write("team.csv", c.roster);
    EXPECT_EQ(Run({"assign", "--roster", roster}), c.exit) << err_.str();
    // One, not three: a serial of adb's already says which recorder is meant, so the others need
    // not be opened to read their records.
    EXPECT_EQ(fleet->recordersMade(), c.recordersMade);
    EXPECT_THAT(err_.str(), HasSubstr(c.says));
    if (c.exit != ExitCode::kOk) continue;
    int written = 0;
    for (const char* serial : {"emulator-5554", "emulator-5556", "emulator-5558"}) {
      const FakeDevice& device = fleet->Get(serial);
      written += device.writes;
      EXPECT_EQ(device.record.serial, "1234567") << serial << " keeps its record's serial";
      if (device.writes > 0) {
        EXPECT_EQ(device.record.user_name, "x");
      }
    }
    // The loop looks at all three recorders, so this also shows that the other two were left
    // alone.
    EXPECT_EQ(written, 1);
  }
}

TEST_F(AppTest, TwoRecordersHoldingOneRosterSerialAreBothLeftAlone) {
  Add("a").record.serial = "R1";
  Add("b").record.serial = "R1";
  std::string roster = Write("team.csv", RosterOf({{"R1", "1", "x", "1", "y"}}));
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"assign", "--roster", roster}), ExitCode::kSomeFailed);
  // Writing either one could give the user the wrong recorder, so the row fails and names both for
  // a person to sort out.
  EXPECT_THAT(out_.str(), HasSubstr("more than one recorder (a, b)"));
  EXPECT_EQ(fleet->Get("a").writes + fleet->Get("b").writes, 0);
}

TEST_F(AppTest, SettingChangesAreAuditedAndHistoryShowsThem) {
  Add("a");
  Add("b").failAt = "udisk";
  FakeSource* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"sync-time", "--all"}), ExitCode::kOk) << err_.str();
  EXPECT_EQ(fleet->Get("a").clockSyncs, 1);
  EXPECT_EQ(Run({"udisk", "--all"}), ExitCode::kSomeFailed);
  EXPECT_TRUE(fleet->Get("a").udisk);
  // A raw request that changes the recorder, its password filled in.
  ASSERT_EQ(Run({"send", "{\"method\":\"SetMSDC\"}", "-s", "a"}), ExitCode::kOk) << err_.str();
  // The request came without data. The password is added to it, the keys come out in alphabetical
  // order, and CR LF ends the message.
  EXPECT_EQ(fleet->Get("a").sent.back(),
            "{\"data\":{\"password\":\"" + std::string(kPassword) + "\"},\"method\":\"SetMSDC\"}\r\n");
  EXPECT_THAT(out_.str(), HasSubstr("{\"errCode\":200"));

  ASSERT_EQ(Run({"history", "-s", "b", "--csv"}), ExitCode::kOk);
  EXPECT_THAT(out_.str(), HasSubstr(",ann,b,udisk,started,"));
  // Eleven empty columns lie between the state and the detail, the records' columns among them, as
  // this change has no record to show.
  EXPECT_THAT(out_.str(), HasSubstr(",ann,b,udisk,failed," + std::string(11, ',') + "refused"));
  // Rows of recorder a exist by now, so this proves that -s filters them out.
  EXPECT_THAT(out_.str(), Not(HasSubstr(",a,")));
  ASSERT_EQ(Run({"history", "--json"}), ExitCode::kOk);
  // Two rows per recorder and change: four for sync-time, four for udisk including the failed one,
  // and two for the single send.
  EXPECT_EQ(JsonLines().size(), 10u);
  // The detail keeps the method's name and not the request as sent, which holds the password.
  EXPECT_THAT(out_.str(), HasSubstr("\"detail\":\"method SetMSDC\""));
}

TEST_F(AppTest, ThePasswordReachesTheRecorderButNoOutputOrAuditRow) {
  Add("a").record.serial = "R1";
  std::string roster = Write("team.csv", RosterOf({{"R1", "1", "x", "1", "y"}}));
  FakeSource* fleet = Keep(fleet_);
  std::string seen;
  // Goes through commands that log in, change recorders and read the history back, and collects
  // both output streams of every run.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"info", "--json"},
        {"assign", "--roster", roster},
        {"sync-time"},
        {"send", "{\"method\":\"x\"}"},
        {"history", "--json"}}) {
    Run(arguments);
    seen += out_.str() + err_.str();
  }
  EXPECT_THAT(fleet->passwordsSeen(), ::testing::Each(std::string(kPassword)));
  EXPECT_THAT(seen, Not(HasSubstr(kPassword)));
  std::ifstream db(folder_.File("data/velkor/audit.db"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(db)), {});
  // With a write-ahead log, recent rows can still be in this second file and not yet in the
  // database, so both are searched.
  std::ifstream wal(folder_.File("data/velkor/audit.db-wal"), std::ios::binary);
  bytes += std::string((std::istreambuf_iterator<char>(wal)), {});
  // Proves that the files were really read and hold audit rows; with nothing read, the search for
  // the password would pass without meaning anything.
  EXPECT_THAT(bytes, HasSubstr("sync-time"));
  EXPECT_THAT(bytes, Not(HasSubstr(kPassword)));
}

// history through the command line: nothing audited yet is an empty history
// and makes no database; a change shows who holds the recorder after it, in
// local time with its offset, found by either serial and within a time; a
// time in another form is refused, naming the forms.
TEST_F(AppTest, HistoryAnswersWhoHadWhichRecorderWhen) {
  // POSIX zone strings count westward, so CST-8 lies eight hours east of UTC and is shown as
  // +08:00.
  velkor::testing::ScopedTimeZone zone("CST-8");
  const std::string header = "TIME  SERIAL  RECORD  OPERATION  RESULT  USER_NO  USER_NAME  UNIT\n";
  ASSERT_EQ(Run({"history"}), ExitCode::kOk) << err_.str();
  // Without rows each column is as wide as its title, so plain two-blank gaps remain.
  EXPECT_EQ(out_.str(), header);
  ASSERT_EQ(Run({"history", "--json", "-s", "R000001"}), ExitCode::kOk) << err_.str();
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("data/velkor"))) << "reading makes nothing";

  Add("emulator-5554").record.serial = "R000001";
  Add("emulator-5556").record.serial = "R000002";
  // The roster names one of the two recorders, so assign leaves a change for the first only, and
  // the clock set below gives the second one its own.
  std::string roster = Write("team.csv", RosterOf({{"R000001", "000101", "张三", "310000000001", "城东分局"}}));
  ASSERT_EQ(Run({"assign", "--roster", roster}), ExitCode::kOk) << err_.str();
  ASSERT_EQ(Run({"sync-time", "-s", "emulator-5556"}), ExitCode::kOk) << err_.str();

  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> operations;  // of the changes shown, in order
  } cases[] = {
      {{"history"}, {"assign", "sync-time"}},
      {{"history", "-s", "R000001"}, {"assign"}},
      {{"history", "-s", "emulator-5556"}, {"sync-time"}},
      {{"history", "-s", "emulator-5556", "-s", "R000001"}, {"assign", "sync-time"}},
      // A clock set reads no record: the record's serial finds only changes that did.
      {{"history", "-s", "R000002"}, {}},
      {{"history", "--since", "2000-01-01", "--until", "2999-12-31 23:59"}, {"assign", "sync-time"}},
      {{"history", "--since", "2999-01-01T00:00:00"}, {}},
      {{"history", "--until", "2000-01-01"}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.arguments), ExitCode::kOk) << err_.str();
    std::istringstream lines(out_.str());
    std::string line;
    // Drops the header, which is no change.
    std::getline(lines, line);
    std::vector<std::string> operations;
    while (std::getline(lines, line)) {
      // Columns stand two blanks or more apart; the time has single ones.
      std::vector<std::string> cells;
      // Splitting at two or more blanks keeps the time with its offset in one cell, so cells[3] is
      // the operation. It also relies on no earlier cell being empty: two gaps would run into one
      // and shift the columns.
      std::regex gap("  +");
      std::copy(std::sregex_token_iterator(line.begin(), line.end(), gap, -1), std::sregex_token_iterator(),
                std::back_inserter(cells));
      // A row with too few cells is kept whole, so the failed comparison shows what was printed.
      operations.push_back(cells.size() > 3 ? cells[3] : line);
    }
    EXPECT_EQ(operations, c.operations) << ::testing::PrintToString(c.arguments) << "\n" << out_.str();
  }

  ASSERT_EQ(Run({"history", "-s", "R000001"}), ExitCode::kOk);
  // The name takes 4 columns on screen under the 9 of USER_NAME, so seven blanks follow it: 4 + 7
  // = 9 + 2. Padding by bytes or by characters would give another number.
  EXPECT_THAT(out_.str(), HasSubstr("  emulator-5554  R000001  assign     done    000101   张三       城东分局\n"));
  // Checked only where the zone could really be set; elsewhere the offset is the machine's own.
  if (zone.active()) {
    EXPECT_THAT(out_.str(), ::testing::ContainsRegex("\n[0-9-]{10} [0-9:]{8} \\+08:00  emulator-5554"));
  }

  // A word, a blank before a time with seconds (that form wants a T), and a day February does not
  // have: the last has the right form and must fail on the calendar.
  for (std::vector<std::string> arguments : {std::vector<std::string>{"history", "--since", "yesterday"},
                                             {"history", "--until", "2026-01-31 17:26:11"},
                                             {"history", "--since", "2026-02-30"}}) {
    EXPECT_EQ(Run(arguments), ExitCode::kUsage) << arguments.back();
    const std::string forms = "give YYYY-MM-DD, \"YYYY-MM-DD HH:MM\" or YYYY-MM-DDTHH:MM:SS, in local time";
    EXPECT_THAT(err_.str(), HasSubstr("\"" + arguments.back() + "\" is not a time: " + forms));
    EXPECT_EQ(out_.str(), "");
  }
}

}  // namespace
}  // namespace velkorctl
