// velkorctl's runs over a fake fleet: the command line, the choice of
// recorders, exit statuses, output, the audit rows and the password's
// absence from everything written.
#include "app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <fstream>
#include <map>
#include <sstream>

#include "audit_log.h"
#include "fake_fleet.h"
#include "temp_folder.h"

namespace velkorctl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeFleet;
using testing::FakeRecorder;
using testing::TempFolder;

constexpr char kPassword[] = "s3cret-246810";

// Hands the run the test's own fleet, which outlives the run.
class Borrowed : public RecorderFleet {
 public:
  explicit Borrowed(FakeFleet& fleet) : fleet_(fleet) {}
  Outcome<std::vector<AttachedRecorder>> ListAttached() override { return fleet_.ListAttached(); }
  std::unique_ptr<RecorderSession> NewSession(const std::string& serial) override {
    return fleet_.NewSession(serial);
  }
  void RemoveAllForwards() override {}

 private:
  FakeFleet& fleet_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    env_["VELKOR_PASSWORD"] = kPassword;
    env_["XDG_DATA_HOME"] = folder_.File("data");
  }

  FakeRecorder& Add(const std::string& serial) {
    FakeRecorder& recorder = fleet_->Add(serial);
    recorder.password = kPassword;
    return recorder;
  }

  int Run(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    AppContext context;
    context.out = &out_;
    context.err = &err_;
    context.progressOnTerminal = terminal_;
    context.getenv = [this](const char* name) -> std::optional<std::string> {
      auto found = env_.find(name);
      if (found == env_.end()) return std::nullopt;
      return found->second;
    };
    context.readFile = [](const std::string& path) -> std::optional<std::string> {
      std::ifstream in(path, std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    context.hostUser = "ann";
    context.fileExists = [](const std::string&) { return false; };
    context.makeFleet = [this](const AdbProgram& adb) -> std::unique_ptr<RecorderFleet> {
      adb_ = adb;
      return std::make_unique<Borrowed>(*fleet_);
    };
    return RunVelkorctl(arguments, context);
  }

  std::vector<Json::Value> JsonLines() const {
    std::vector<Json::Value> lines;
    std::istringstream in(out_.str());
    std::string line;
    while (std::getline(in, line)) {
      Json::Value value;
      EXPECT_TRUE(Json::Reader().parse(line, value)) << line;
      lines.push_back(value);
    }
    return lines;
  }

  std::vector<AuditRow> History() {
    auto audit = AuditLog::Open(folder_.File("data/velkor/audit.db"), "ann");
    return audit.value().History(std::nullopt).value();
  }

  TempFolder folder_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<FakeFleet> fleet_ = std::make_unique<FakeFleet>();
  std::ostringstream out_;
  std::ostringstream err_;
  bool terminal_ = false;
  AdbProgram adb_;
};

FakeFleet* Keep(std::unique_ptr<FakeFleet>& fleet) { return fleet.get(); }

TEST_F(AppTest, BadUsageExitsTwoBeforeAnyRecorderIsTouched) {
  Add("a");
  Add("b");
  std::string roster = folder_.Write("bad.csv", "serial,user_no\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{}, "subcommand"},
      {{"frobnicate"}, "frobnicate"},
      {{"info", "--frob"}, "--frob"},
      {{"info", "--jobs", "-1"}, "--jobs"},
      {{"-s", "a", "--all", "info"}, "not both"},
      {{"info"}, "2 recorders attached: choose with -s SERIAL or --all"},
      {{"send", "not json", "--all"}, "one JSON object"},
      {{"send", "[1]", "--all"}, "one JSON object"},
      {{"assign"}, "--roster"},
      {{"assign", "--roster", folder_.File("missing.csv")}, "cannot read the roster"},
      {{"assign", "--roster", roster}, "bad.csv:1:1: missing header"},
      {{"history", "--json", "--csv"}, "not both"},
      {{"--password", kPassword, "info", "--all"}, "never taken from the command line"},
      {{"info", "--all", "--password=" + std::string(kPassword)}, "never taken from the command line"},
  };
  for (const Case& c : cases) {
    FakeFleet* fleet = Keep(fleet_);
    EXPECT_EQ(Run(c.arguments), kExitUsage) << ::testing::PrintToString(c.arguments);
    EXPECT_THAT(err_.str(), HasSubstr(c.says)) << ::testing::PrintToString(c.arguments);
    EXPECT_THAT(err_.str() + out_.str(), Not(HasSubstr(kPassword)));
    EXPECT_EQ(fleet->sessionsMade(), 0) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(AppTest, WithoutAnyPasswordSourceNothingIsTouched) {
  Add("a");
  env_.erase("VELKOR_PASSWORD");
  FakeFleet* fleet = Keep(fleet_);
  EXPECT_EQ(Run({"info"}), kExitUsage);
  EXPECT_THAT(err_.str(), HasSubstr("--password-file"));
  EXPECT_EQ(fleet->sessionsMade(), 0);
}

TEST_F(AppTest, PasswordFileIsRead) {
  Add("a");
  env_.erase("VELKOR_PASSWORD");
  std::string file = folder_.Write("pw", std::string(kPassword) + "\n");
  EXPECT_EQ(Run({"info", "--password-file", file}), kExitOk) << err_.str();
}

TEST_F(AppTest, InfoAllPrintsOneJsonObjectPerRecorderWorkingInParallel) {
  for (const char* serial : {"emulator-5554", "emulator-5556", "emulator-5558"}) Add(serial).idCode = serial;
  fleet_->Get("emulator-5556").battery = 42;
  FakeFleet* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"info", "--all", "--json"}), kExitOk) << err_.str();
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
  EXPECT_EQ(fleet->mostAtOnce(), 3);
  EXPECT_EQ(fleet->openSessions(), 0) << "every session is closed";
  EXPECT_EQ(err_.str(), "") << "no progress line when standard error is not a terminal";
}

TEST_F(AppTest, JobsBoundsTheRecordersWorkedOnAtOnce) {
  for (const char* serial : {"a", "b", "c", "d"}) Add(serial);
  FakeFleet* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"info", "--all", "--jobs", "2"}), kExitOk);
  EXPECT_EQ(fleet->mostAtOnce(), 2);
}

TEST_F(AppTest, OneFailedRecorderMakesTheExitStatusOne) {
  Add("a");
  Add("b").failAt = "login";
  Add("c");
  ASSERT_EQ(Run({"info", "--all"}), kExitFailed);
  EXPECT_THAT(out_.str(), HasSubstr("\nb       failed"));
  EXPECT_THAT(out_.str(), HasSubstr("login refused"));
}

TEST_F(AppTest, ASerialNotAttachedIsReportedAndTheOthersAreDone) {
  Add("a");
  Add("b");
  ASSERT_EQ(Run({"info", "-s", "b", "-s", "zz", "--json"}), kExitFailed);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]["ok"].asBool());
  EXPECT_EQ(lines[1]["serial"].asString(), "zz");
  EXPECT_EQ(lines[1]["error"].asString(), "not attached");
}

TEST_F(AppTest, AndroidSerialChoosesAsInAdb) {
  Add("a");
  Add("b");
  env_["ANDROID_SERIAL"] = "b";
  ASSERT_EQ(Run({"info", "--json"}), kExitOk);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["serial"].asString(), "b");
}

TEST_F(AppTest, ProgressLineOnATerminal) {
  Add("a");
  Add("b").failAt = "open";
  terminal_ = true;
  Run({"info", "--all"});
  EXPECT_THAT(err_.str(), HasSubstr("velkorctl: 2/2 done, 1 failed"));
}

TEST_F(AppTest, DevicesListsSerialAndStateWithoutAPassword) {
  Add("emulator-5554");
  Add("127.0.0.1:20011").state = "offline";
  env_.erase("VELKOR_PASSWORD");
  FakeFleet* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"devices"}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(),
            "SERIAL           RESULT  STATE\n"
            "emulator-5554    ok      device\n"
            "127.0.0.1:20011  ok      offline\n");
  EXPECT_EQ(fleet->sessionsMade(), 0);
}

TEST_F(AppTest, AdbThatFailsIsNamed) {
  fleet_->FailListing("adb could not be started: adb");
  ASSERT_EQ(Run({"devices"}), kExitFailed);
  EXPECT_THAT(err_.str(), HasSubstr("adb could not be started"));
}

TEST_F(AppTest, AdbOptionReachesTheFleet) {
  Run({"devices", "--adb", "/opt/platform-tools/adb"});
  EXPECT_EQ(adb_.directory, "/opt/platform-tools");
  EXPECT_EQ(adb_.program, "adb");
}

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
  Add("R000003").record.serial = "";
  Add("emulator-5560").record.serial = "OTHER01";  // not in the roster: left alone
  Record first{"R000001", "000101", "张三", "310000000001", "城东分局"};
  Record second{"R000002", "000102", "李四", "310000000002", "城西分局"};
  Record third{"R000003", "000103", "王五", "310000000003", "城北分局"};
  Record absent{"R000009", "000109", "赵六", "310000000009", "城南分局"};
  std::string roster = folder_.Write("team.csv", RosterOf({first, second, third, absent}));
  FakeFleet* fleet = Keep(fleet_);

  ASSERT_EQ(Run({"assign", "--roster", roster, "--json"}), kExitFailed) << err_.str();
  EXPECT_EQ(fleet->Get("emulator-5554").record, first);
  EXPECT_EQ(fleet->Get("emulator-5556").record, second);
  EXPECT_EQ(fleet->Get("R000003").record, third);
  EXPECT_EQ(fleet->Get("emulator-5560").writes, 0);
  EXPECT_EQ(fleet->openSessions(), 0);

  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i]["ok"].asBool()) << lines[i].toStyledString();
    EXPECT_TRUE(lines[i]["values"]["verified"].asBool());
  }
  EXPECT_EQ(lines[0]["values"]["user_name"].asString(), "张三");
  EXPECT_EQ(lines[3]["serial"].asString(), "R000009");
  EXPECT_EQ(lines[3]["error"].asString(), "not attached");

  auto rows = History();
  ASSERT_EQ(rows.size(), 6u);
  for (const AuditRow& row : rows) {
    if (row.serial != "emulator-5554") continue;
    if (row.state == "started") {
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
  fleet_->Get("a").keepNameBytes = 3;  // keeps "张" of "张三"
  Add("b").record.serial = "R2";
  fleet_->Get("b").failAt = "write";
  std::string roster = folder_.Write("team.csv", RosterOf({{"R1", "1", "张三", "1", "x"}, {"R2", "2", "y", "2", "z"}}));
  ASSERT_EQ(Run({"assign", "--roster", roster, "--json"}), kExitFailed);
  auto lines = JsonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0]["values"]["verified"].asBool());
  EXPECT_EQ(lines[0]["error"].asString(), "user_name reads back as \"张\", not \"张三\"");
  EXPECT_EQ(lines[1]["error"].asString(), "the connection closed without a reply");
  auto rows = History();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const AuditRow& r) { return r.state == "failed"; }), 2);
}

TEST_F(AppTest, TwoRecordersHoldingOneRosterSerialAreBothLeftAlone) {
  Add("a").record.serial = "R1";
  Add("b").record.serial = "R1";
  std::string roster = folder_.Write("team.csv", RosterOf({{"R1", "1", "x", "1", "y"}}));
  FakeFleet* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"assign", "--roster", roster}), kExitFailed);
  EXPECT_THAT(out_.str(), HasSubstr("more than one recorder (a, b)"));
  EXPECT_EQ(fleet->Get("a").writes + fleet->Get("b").writes, 0);
}

TEST_F(AppTest, SettingChangesAreAuditedAndHistoryShowsThem) {
  Add("a");
  Add("b").failAt = "udisk";
  FakeFleet* fleet = Keep(fleet_);
  ASSERT_EQ(Run({"sync-time", "--all"}), kExitOk) << err_.str();
  EXPECT_EQ(fleet->Get("a").clockSyncs, 1);
  EXPECT_EQ(Run({"udisk", "--all"}), kExitFailed);
  EXPECT_TRUE(fleet->Get("a").udisk);
  ASSERT_EQ(Run({"send", "{\"method\":\"GetIDCode\",\"data\":{\"password\":\"" + std::string(kPassword) + "\"}}",
                 "-s", "a"}),
            kExitOk)
      << err_.str();
  EXPECT_EQ(fleet->Get("a").sent.back().substr(fleet->Get("a").sent.back().size() - 2), "\r\n");
  EXPECT_THAT(out_.str(), HasSubstr("{\"errCode\":200"));

  ASSERT_EQ(Run({"history", "-s", "b", "--csv"}), kExitOk);
  EXPECT_THAT(out_.str(), HasSubstr(",ann,b,udisk,started,"));
  EXPECT_THAT(out_.str(), HasSubstr(",ann,b,udisk,failed,,,,refused"));
  EXPECT_THAT(out_.str(), Not(HasSubstr(",a,")));
  ASSERT_EQ(Run({"history", "--json"}), kExitOk);
  EXPECT_EQ(JsonLines().size(), 10u);
  EXPECT_THAT(out_.str(), HasSubstr("\"detail\":\"method GetIDCode\""));
}

TEST_F(AppTest, ThePasswordReachesTheRecorderButNoOutputOrAuditRow) {
  Add("a").record.serial = "R1";
  std::string roster = folder_.Write("team.csv", RosterOf({{"R1", "1", "x", "1", "y"}}));
  FakeFleet* fleet = Keep(fleet_);
  std::string seen;
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"info", "--json"}, {"assign", "--roster", roster}, {"sync-time"},
        {"send", "{\"method\":\"x\",\"password\":\"" + std::string(kPassword) + "\"}"}, {"history", "--json"}}) {
    Run(arguments);
    seen += out_.str() + err_.str();
  }
  EXPECT_THAT(fleet->passwordsSeen(), ::testing::Each(std::string(kPassword)));
  EXPECT_THAT(seen, Not(HasSubstr(kPassword)));
  std::ifstream db(folder_.File("data/velkor/audit.db"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(db)), {});
  std::ifstream wal(folder_.File("data/velkor/audit.db-wal"), std::ios::binary);
  bytes += std::string((std::istreambuf_iterator<char>(wal)), {});
  EXPECT_THAT(bytes, HasSubstr("sync-time"));
  EXPECT_THAT(bytes, Not(HasSubstr(kPassword)));
}

}  // namespace
}  // namespace velkorctl
