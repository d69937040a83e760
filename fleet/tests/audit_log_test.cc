// SPDX-License-Identifier: Apache-2.0
// The audit database on SQLite itself: the rows around a change, a run cut
// short, two runs at once, a database an older velkorctl made, and where it
// lives by default.
#include "fleet/audit_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <thread>

#include "fleet/audit_place.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::fleet {
namespace {

using velkor::testing::TempDir;

const Record kBefore{"1234567", "000001", "旧用户", "310000000001", "旧单位"};
const Record kAfter{"A000001", "000101", "张三", "310000000002", "城东分局"};

// Runs SQL on the file with SQLite alone, as another program would.
void ExecuteDirectly(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(AuditLogTest, StartedAndEndRowsKeepWhoWhatTheRecordsAndTheCause) {
  TempDir folder;
  // The folder is made when missing, as the user's data folder may be.
  Result<AuditLog> audit = AuditLog::Open(folder.File("deep/er/audit.db"), "ann");
  ASSERT_TRUE(audit.ok()) << audit.status().ToString();
  auto started = audit.value().Start({"emulator-5554", "assign", kBefore, RecordJson(kAfter)});
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(audit.value().Finish(started.value(), Status::Ok(), kAfter).ok());
  auto failed = audit.value().Start({"emulator-5556", "udisk", std::nullopt, std::nullopt});
  ASSERT_TRUE(audit.value().Finish(failed.value(), Status::Failure(Cause::kNoReply, "no reply within 5 s")).ok());

  auto rows = audit.value().History(std::nullopt);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 4u);
  const AuditRow& start = rows.value()[0];
  const AuditRow& done = rows.value()[1];
  EXPECT_EQ(start.state, "started");
  EXPECT_EQ(start.hostUser, "ann");
  EXPECT_EQ(start.serial, "emulator-5554");
  EXPECT_EQ(start.operation, "assign");
  EXPECT_EQ(RecordFromJson(*start.recordBefore), kBefore);
  EXPECT_TRUE(std::regex_match(start.time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << start.time;
  EXPECT_EQ(done.state, "done");
  EXPECT_EQ(done.startedId, start.id);
  EXPECT_EQ(done.serial, "emulator-5554");
  EXPECT_EQ(RecordFromJson(*done.recordAfter), kAfter);
  EXPECT_FALSE(done.result);
  EXPECT_FALSE(done.cause);
  EXPECT_EQ(rows.value()[3].state, "failed");
  EXPECT_EQ(rows.value()[3].result, "no reply within 5 s");
  EXPECT_EQ(rows.value()[3].cause, "no reply");

  auto one = audit.value().History(std::string("emulator-5556"));
  ASSERT_EQ(one.value().size(), 2u);
  EXPECT_EQ(one.value()[0].operation, "udisk");
}

TEST(AuditLogTest, AnInterruptedChangeLeavesItsStartedRowAlone) {
  TempDir folder;
  {
    auto audit = AuditLog::Open(folder.File("audit.db"), "ann");
    ASSERT_TRUE(audit.value().Start({"emulator-5554", "sync-time", std::nullopt, std::nullopt}).ok());
  }  // the process ends here, as in a crash
  auto reopened = AuditLog::Open(folder.File("audit.db"), "bob");
  auto rows = reopened.value().History(std::nullopt);
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].state, "started");
}

TEST(AuditLogTest, IsInWalModeSoTwoRunsRecordAtOnce) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  auto first = AuditLog::Open(path, "ann");
  auto second = AuditLog::Open(path, "bob");
  ASSERT_TRUE(first.ok() && second.ok());
  auto writeMany = [](AuditLog& audit, const std::string& serial) {
    for (int i = 0; i < 50; ++i) {
      auto started = audit.Start({serial, "sync-time", std::nullopt, std::nullopt});
      ASSERT_TRUE(started.ok()) << started.status().ToString();
      ASSERT_TRUE(audit.Finish(started.value(), Status::Ok()).ok());
    }
  };
  std::thread a([&] { writeMany(first.value(), "a"); });
  std::thread b([&] { writeMany(second.value(), "b"); });
  a.join();
  b.join();
  EXPECT_EQ(first.value().History(std::string("a")).value().size(), 100u);
  EXPECT_EQ(first.value().History(std::string("b")).value().size(), 100u);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(AuditLogTest, ADatabaseWithoutTheCauseColumnGainsItAndKeepsItsRows) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  ExecuteDirectly(path,
                  "CREATE TABLE audit (id INTEGER PRIMARY KEY AUTOINCREMENT, started_id INTEGER REFERENCES audit(id),"
                  " time TEXT NOT NULL, host_user TEXT NOT NULL, serial TEXT NOT NULL, operation TEXT NOT NULL,"
                  " state TEXT NOT NULL CHECK (state IN ('started', 'done', 'failed')), record_before TEXT,"
                  " record_after TEXT, detail TEXT, result TEXT);"
                  "INSERT INTO audit (time, host_user, serial, operation, state)"
                  " VALUES ('2025-01-01T00:00:00Z', 'old', 'a', 'udisk', 'started');");
  // Two runs of the new kind open it at once: one adds the column.
  auto first = AuditLog::Open(path, "ann");
  auto second = AuditLog::Open(path, "bob");
  ASSERT_TRUE(first.ok()) << first.status().ToString();
  ASSERT_TRUE(second.ok()) << second.status().ToString();
  ASSERT_TRUE(second.value().Finish(1, Status::Refused(500, "refused")).ok());
  auto rows = first.value().History(std::nullopt);
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].hostUser, "old");
  EXPECT_FALSE(rows.value()[0].cause);
  EXPECT_EQ(rows.value()[1].cause, "refused by the recorder");
}

TEST(AuditLogTest, FailuresNameTheDatabase) {
  TempDir folder;
  std::string notADatabase = folder.File("audit.db");
  velkor::testing::WriteFile(notADatabase, std::string(4096, 'x'));
  auto audit = AuditLog::Open(notADatabase, "ann");
  ASSERT_FALSE(audit.ok());
  EXPECT_EQ(audit.status().cause(), Cause::kSystem);
  EXPECT_THAT(audit.status().message(), ::testing::HasSubstr(notADatabase));

  // A table another program dropped: nothing can be recorded, and the
  // failure says so rather than passing as done.
  std::string dropped = folder.File("dropped.db");
  auto open = AuditLog::Open(dropped, "ann");
  ASSERT_TRUE(open.ok());
  ExecuteDirectly(dropped, "DROP TABLE audit;");
  auto started = open.value().Start({"a", "udisk", std::nullopt, std::nullopt});
  ASSERT_FALSE(started.ok());
  EXPECT_THAT(started.status().message(), ::testing::HasSubstr("no such table"));
  EXPECT_FALSE(open.value().History(std::nullopt).ok());
}

TEST(AuditLogTest, RecordJsonRoundTripsAndRefusesOtherShapes) {
  EXPECT_EQ(RecordFromJson(RecordJson(kAfter)), kAfter);
  for (const char* text : {"", "[]", "{\"serial\":\"A\"}",
                           "{\"serial\":1,\"user_no\":\"\",\"user_name\":\"\","
                           "\"unit_no\":\"\",\"unit_name\":\"\"}"}) {
    EXPECT_FALSE(RecordFromJson(text)) << text;
  }
}

TEST(AuditLogTest, UtcTimestampsOfKnownSeconds) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a century divisible by 400
      {1769851571, "2026-01-31T09:26:11Z"},
      {4107542399, "2100-02-28T23:59:59Z"},  // 2100 is no leap year
      {4107542400, "2100-03-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(UtcTimestamp(c.seconds), c.text) << c.seconds;
}

TEST(AuditPlaceTest, UserDataFolderOfEachPlatform) {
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
}  // namespace velkor::fleet
