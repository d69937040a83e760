// SPDX-License-Identifier: Apache-2.0
// The audit database on SQLite itself: the rows around a change, a run cut
// short, two runs at once and the order of their rows, databases older and
// newer than this program, reading without writing, the history's query,
// the audit's time text, and where the database lives by default.
#include "fleet/audit_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "fleet/audit_place.h"
#include "fleet/audit_schema.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::fleet {
namespace {

using velkor::testing::TempDir;

const Record kBefore{"1234567", "000001", "旧用户", "310000000001", "旧单位"};
const Record kAfter{"A000001", "000101", "张三", "310000000002", "城东分局"};

using ::testing::HasSubstr;

// Runs SQL on the file with SQLite alone, as another program would.
void ExecuteDirectly(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The first column of the first row, read with SQLite alone.
std::string QueryDirectly(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  std::string value = "(no row)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    value = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// The statements the audit made before its schema had a version: the
// first form, before failures kept their cause (version 0), and the form
// with the cause column (version 1), each exactly as that code ran it.
constexpr char kVersion0Schema[] =
    "CREATE TABLE audit (id INTEGER PRIMARY KEY AUTOINCREMENT, started_id INTEGER REFERENCES audit(id),"
    " time TEXT NOT NULL, host_user TEXT NOT NULL, serial TEXT NOT NULL, operation TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('started', 'done', 'failed')), record_before TEXT,"
    " record_after TEXT, detail TEXT, result TEXT);";
constexpr char kVersion1Schema[] =
    "CREATE TABLE IF NOT EXISTS audit ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " started_id INTEGER REFERENCES audit(id),"
    " time TEXT NOT NULL,"
    " host_user TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " operation TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('started', 'done', 'failed')),"
    " record_before TEXT,"
    " record_after TEXT,"
    " detail TEXT,"
    " result TEXT,"
    " cause TEXT);"
    "CREATE INDEX IF NOT EXISTS audit_serial ON audit(serial);";

// Rows both forms hold: a finished assign and a change cut short.
const std::string kOldRows =
    "INSERT INTO audit (time, host_user, serial, operation, state, record_before)"
    " VALUES ('2025-01-01T00:00:00Z', 'old', 'emulator-5554', 'assign', 'started', '" +
    RecordJson(kBefore) +
    "');"
    "INSERT INTO audit (started_id, time, host_user, serial, operation, state, record_after)"
    " VALUES (1, '2025-01-01T00:00:01Z', 'old', 'emulator-5554', 'assign', 'done', '" +
    RecordJson(kAfter) +
    "');"
    "INSERT INTO audit (time, host_user, serial, operation, state)"
    " VALUES ('2025-01-02T00:00:00Z', 'old', 'emulator-5556', 'udisk', 'started');";

const char kMillisecondTime[] = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";

AuditQuery Query(std::vector<std::string> serials, std::optional<std::int64_t> since = std::nullopt,
                 std::optional<std::int64_t> until = std::nullopt) {
  AuditQuery query;
  query.serials = std::move(serials);
  query.sinceUtcMs = since;
  query.untilUtcMs = until;
  return query;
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
  EXPECT_TRUE(std::regex_match(start.time, std::regex(kMillisecondTime))) << start.time;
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

  // An end for a row that is not there is refused, and nothing is written.
  EXPECT_THAT(audit.value().Finish(99, Status::Ok()).message(), HasSubstr("audit row 99 is missing"));
  EXPECT_EQ(audit.value().History(std::nullopt).value().size(), 4u);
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

// Two runs write at once; the ids are the order the writes happened in, and
// the times, taken under the write lock, never go back along them.
TEST(AuditLogTest, TwoRunsRecordAtOnceInWalModeAndTheOrderOfIdsIsTheOrderOfTimes) {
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

  std::vector<AuditRow> rows = second.value().History(std::nullopt).value();
  ASSERT_EQ(rows.size(), 200u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_LT(rows[i - 1].id, rows[i].id);
    ASSERT_LE(rows[i - 1].time, rows[i].time) << "row " << rows[i].id;
    ASSERT_TRUE(std::regex_match(rows[i].time, std::regex(kMillisecondTime))) << rows[i].time;
  }
  EXPECT_EQ(QueryDirectly(path, "PRAGMA journal_mode"), "wal");
}

// The workers of one run write through one log at once, as a run's eight
// recorders do: every row is written with its own id and tied to its own
// started row, and an end whose started row is missing fails by itself,
// whichever other rows shared its transaction.
TEST(AuditLogTest, WorkersOfOneRunWriteAtOnceAndAFaultyRowFailsAlone) {
  TempDir folder;
  auto audit = AuditLog::Open(folder.File("audit.db"), "ann");
  ASSERT_TRUE(audit.ok());
  constexpr int kWorkers = 8;
  constexpr int kRounds = 20;
  std::vector<std::string> faults(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      const std::string serial = "rec-" + std::to_string(w);
      for (int round = 0; round < kRounds; ++round) {
        auto started = audit.value().Start({serial, "assign", std::nullopt, std::nullopt});
        if (!started.ok()) faults[w] += "start: " + started.status().ToString() + "\n";
        Status bogus = audit.value().Finish(1000000 + w, Status::Ok());
        if (bogus.message().find("audit row " + std::to_string(1000000 + w) + " is missing") == std::string::npos) {
          faults[w] += "bogus end: " + bogus.ToString() + "\n";
        }
        if (started.ok() && !audit.value().Finish(started.value(), Status::Ok()).ok()) faults[w] += "end\n";
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(faults[w], "") << "worker " << w;

  std::vector<AuditRow> rows = audit.value().History(std::nullopt).value();
  ASSERT_EQ(rows.size(), 2u * kWorkers * kRounds);
  std::map<std::int64_t, const AuditRow*> started;
  for (const AuditRow& row : rows) {
    if (!row.startedId) {
      started[row.id] = &row;
      continue;
    }
    ASSERT_EQ(started.count(*row.startedId), 1u) << "an end follows its own started row: " << row.id;
    EXPECT_EQ(row.serial, started[*row.startedId]->serial);
    EXPECT_EQ(row.state, "done");
  }
}

// Databases today's code made, in both of their forms, reach the current
// version with every row kept; two runs opening one at once migrate it once.
TEST(AuditSchemaTest, DatabasesMadeBeforeVersionsWereKeptAreMigratedWithTheirRows) {
  struct Case {
    const char* name;
    std::string sql;
  } cases[] = {
      {"version 0, without the cause column", std::string(kVersion0Schema) + kOldRows},
      {"version 1, as today's code makes it", std::string(kVersion1Schema) + kOldRows},
      {"version 1 with a failure and its cause",
       std::string(kVersion1Schema) + kOldRows +
           "INSERT INTO audit (started_id, time, host_user, serial, operation, state, result, cause)"
           " VALUES (3, '2025-01-02T00:00:05Z', 'old', 'emulator-5556', 'udisk', 'failed', 'no', 'no reply');"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    std::string path = folder.File("audit.db");
    ExecuteDirectly(path, c.sql);
    auto first = AuditLog::Open(path, "ann");
    auto second = AuditLog::Open(path, "bob");
    ASSERT_TRUE(first.ok()) << first.status().ToString();
    ASSERT_TRUE(second.ok()) << second.status().ToString();
    EXPECT_EQ(QueryDirectly(path, "PRAGMA user_version"), std::to_string(kAuditSchemaVersion));
    EXPECT_EQ(QueryDirectly(path, "SELECT count(*) FROM pragma_table_info('audit') WHERE name = 'cause'"), "1");

    std::vector<AuditRow> before = first.value().History(std::nullopt).value();
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(before[0].time, "2025-01-01T00:00:00Z");
    EXPECT_EQ(RecordFromJson(*before[0].recordBefore), kBefore);
    EXPECT_EQ(before[1].startedId, 1);
    EXPECT_EQ(RecordFromJson(*before[1].recordAfter), kAfter);
    EXPECT_FALSE(before[1].cause);
    // The change cut short can still be ended, by the other run.
    ASSERT_TRUE(second.value().Finish(3, Status::Refused(500, "refused")).ok());
    std::vector<AuditRow> after = first.value().History(std::nullopt).value();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back().cause, "refused by the recorder");
    EXPECT_EQ(after.back().id, before.back().id + 1);
  }
}

TEST(AuditSchemaTest, ANewDatabaseIsMadeAtTheCurrentVersion) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  ASSERT_TRUE(AuditLog::Open(path, "ann").ok());
  EXPECT_EQ(QueryDirectly(path, "PRAGMA user_version"), std::to_string(kAuditSchemaVersion));
  // An empty file is a new database too.
  std::string empty = folder.File("empty.db");
  velkor::testing::WriteFile(empty, "");
  ASSERT_TRUE(AuditLog::Open(empty, "ann").ok());
  EXPECT_EQ(QueryDirectly(empty, "PRAGMA user_version"), std::to_string(kAuditSchemaVersion));
}

// Runs started together on a database not made yet (two assigns from one
// script) all open it: SQLite's switch to write-ahead logging refuses the
// others for a moment, and that moment is waited out.
#if !defined(_WIN32)
TEST(AuditSchemaTest, RunsOpeningANewDatabaseAtOnceAllOpenIt) {
  TempDir folder;
  int failed = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string path = folder.File("audit" + std::to_string(round) + ".db");
    std::vector<pid_t> runs;
    for (int run = 0; run < 4; ++run) {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) ::_exit(AuditLog::Open(path, "ann").ok() ? 0 : 1);
      runs.push_back(child);
    }
    for (pid_t child : runs) {
      int status = 0;
      ::waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
  }
  EXPECT_EQ(failed, 0);
}
#endif

// A database a newer program made is neither written (not even the journal
// mode) nor read by this one, and the message names both versions.
TEST(AuditSchemaTest, ANewerDatabaseIsRefusedAndLeftAsItIs) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  ExecuteDirectly(path, std::string(kVersion1Schema) + kOldRows + "PRAGMA user_version = 7;");
  std::string bytes = velkor::testing::ReadFile(path);
  auto audit = AuditLog::Open(path, "ann");
  ASSERT_FALSE(audit.ok());
  EXPECT_THAT(audit.status().message(), HasSubstr(path));
  EXPECT_THAT(audit.status().message(), HasSubstr("schema version 7"));
  EXPECT_THAT(audit.status().message(), HasSubstr("(" + std::to_string(kAuditSchemaVersion) + ")"));
  auto reading = AuditLog::OpenForReading(path);
  ASSERT_FALSE(reading.ok());
  EXPECT_THAT(reading.status().message(), HasSubstr("schema version 7"));
  EXPECT_EQ(velkor::testing::ReadFile(path), bytes);
  EXPECT_EQ(QueryDirectly(path, "PRAGMA journal_mode"), "delete");
}

TEST(AuditSchemaTest, AJournalModeOtherThanWalIsNamed) {
  // SQLite keeps a database in memory in its own journal mode.
  auto audit = AuditLog::Open(":memory:", "ann");
  ASSERT_FALSE(audit.ok());
  EXPECT_EQ(audit.status().message(),
            "the audit database :memory: could not use write-ahead logging: journal mode is memory");
}

TEST(AuditLogTest, ReadingAMissingDatabaseMakesNothing) {
  TempDir folder;
  std::string path = folder.File("not/yet/audit.db");
  auto audit = AuditLog::OpenForReading(path);
  ASSERT_TRUE(audit.ok()) << audit.status().ToString();
  EXPECT_FALSE(audit.value());
  EXPECT_FALSE(std::filesystem::exists(folder.File("not")));
}

// history reads an old database as it is: no migration, no write, the rows
// without a cause column read as having none.
TEST(AuditLogTest, ReadingAnOlderDatabaseLeavesItAsItIs) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  ExecuteDirectly(path, std::string(kVersion0Schema) + kOldRows);
  std::string bytes = velkor::testing::ReadFile(path);
  auto audit = AuditLog::OpenForReading(path);
  ASSERT_TRUE(audit.ok()) << audit.status().ToString();
  ASSERT_TRUE(audit.value());
  AuditQuery query;
  query.serials = {"emulator-5556"};
  std::vector<AuditRow> rows = audit.value()->History(query).value();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].operation, "udisk");
  EXPECT_FALSE(rows[0].cause);
  // Writing is not what it was opened for.
  EXPECT_FALSE(audit.value()->Start({"a", "udisk", std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(velkor::testing::ReadFile(path), bytes);
  EXPECT_EQ(QueryDirectly(path, "SELECT count(*) FROM pragma_table_info('audit') WHERE name = 'cause'"), "0");
}

TEST(AuditLogTest, ReadingSeesWhatAnotherRunHoldsOpen) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  auto writer = AuditLog::Open(path, "ann");
  ASSERT_TRUE(writer.value().Start({"a", "udisk", std::nullopt, std::nullopt}).ok());
  auto reader = AuditLog::OpenForReading(path);
  ASSERT_TRUE(reader.ok()) << reader.status().ToString();
  ASSERT_TRUE(writer.value().Start({"b", "udisk", std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(reader.value()->History(std::nullopt).value().size(), 2u);
}

#if !defined(_WIN32)
// Runs read in a process that cannot write the folder: this one when it is
// not privileged, else a child in a user namespace of its own, where the
// files are another user's. Gives read's result, or nullopt when neither
// can be had.
std::optional<bool> WithoutWriteRights(const std::string& folder, const std::function<bool()>& read) {
  if (::access(folder.c_str(), W_OK) != 0) return read();
  pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::unshare(CLONE_NEWUSER) != 0) ::_exit(2);
    if (::access(folder.c_str(), W_OK) == 0) ::_exit(3);
    ::_exit(read() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

TEST(AuditLogTest, AFolderThatCannotBeWrittenIsReadAllTheSame) {
  TempDir folder;
  std::string shared = folder.File("shared");
  std::string path = shared + "/audit.db";
  {
    auto audit = AuditLog::Open(path, "ann");
    auto started = audit.value().Start({"emulator-5554", "assign", kBefore, std::nullopt});
    ASSERT_TRUE(audit.value().Finish(started.value(), Status::Ok(), kAfter).ok());
  }  // the last connection ends: the WAL's files are gone
  ASSERT_FALSE(std::filesystem::exists(path + "-shm"));
  ::chmod(folder.path().c_str(), 0755);
  ::chmod(shared.c_str(), 0555);
  std::optional<bool> read = WithoutWriteRights(shared, [&] {
    auto audit = AuditLog::OpenForReading(path);
    if (!audit.ok() || !audit.value()) {
      std::fprintf(stderr, "%s\n", audit.ok() ? "no database" : audit.status().ToString().c_str());
      return false;
    }
    auto rows = audit.value()->History(Query({"A000001"}));
    if (!rows.ok()) std::fprintf(stderr, "%s\n", rows.status().ToString().c_str());
    return rows.ok() && rows.value().size() == 2u;
  });
  ::chmod(shared.c_str(), 0755);
  if (!read) GTEST_SKIP() << "no process without write rights could be had";
  EXPECT_TRUE(*read);
  // Nothing was made beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), std::filesystem::directory_iterator()), 1);
}
#endif

// The history's query over rows of known times: a change is shown whole
// when any of its rows matches, by the adb serial or the record's serial
// before or after, and within the time given.
TEST(AuditLogTest, HistoryQueryMatchesEitherSerialAndATimeRange) {
  TempDir folder;
  std::string path = folder.File("audit.db");
  ASSERT_TRUE(AuditLog::Open(path, "ann").ok());
  auto insert = [](const std::string& values) {
    return "INSERT INTO audit (started_id, time, host_user, serial, operation, state, record_before, record_after)"
           " VALUES (" +
           values + ");";
  };
  ExecuteDirectly(path,
                  // 1, 2: emulator-5554 handed from 1234567 to A000001; an old row, to the second.
                  insert("NULL, '2026-01-31T09:00:00Z', 'ann', 'emulator-5554', 'assign', 'started', '" +
                         RecordJson(kBefore) + "', NULL") +
                      insert("1, '2026-01-31T09:00:01.500Z', 'ann', 'emulator-5554', 'assign', 'done', NULL, '" +
                             RecordJson(kAfter) + "'") +
                      // 3, 4: a clock set on emulator-5556, no record.
                      insert("NULL, '2026-02-01T10:00:00.000Z', 'ann', 'emulator-5556', 'sync-time', 'started', "
                             "NULL, NULL") +
                      insert("3, '2026-02-01T10:00:00.250Z', 'ann', 'emulator-5556', 'sync-time', 'done', NULL, "
                             "NULL") +
                      // 5: a change cut short, with a record that is not JSON.
                      insert("NULL, '2026-02-02T00:00:00.000Z', 'ann', 'c', 'udisk', 'started', 'not json', NULL"));
  auto audit = AuditLog::OpenForReading(path);
  ASSERT_TRUE(audit.ok() && audit.value());
  const std::int64_t jan31at9 = *ParseUtcTimestamp("2026-01-31T09:00:00Z");
  struct Case {
    const char* name;
    AuditQuery query;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"everything", Query({}), {1, 2, 3, 4, 5}},
      {"adb serial", Query({"emulator-5556"}), {3, 4}},
      {"the record's serial after", Query({"A000001"}), {1, 2}},
      {"the record's serial before", Query({"1234567"}), {1, 2}},
      {"several serials", Query({"c", "A000001"}), {1, 2, 5}},
      {"a serial nobody has", Query({"nobody"}), {}},
      {"a pattern is no wildcard", Query({"emulator-555%"}), {}},
      {"since, at an old row's very second", Query({}, jan31at9), {1, 2, 3, 4, 5}},
      {"since, a millisecond later: the change's end still matches", Query({}, jan31at9 + 1), {1, 2, 3, 4, 5}},
      {"since, after that change", Query({}, jan31at9 + 1501), {3, 4, 5}},
      {"until is before", Query({}, std::nullopt, *ParseUtcTimestamp("2026-02-01T10:00:00Z")), {1, 2}},
      {"until, a millisecond in",
       Query({}, std::nullopt, *ParseUtcTimestamp("2026-02-01T10:00:00.001Z")),
       {1, 2, 3, 4}},
      {"serial and time together", Query({"emulator-5554"}, jan31at9 + 86400000), {}},
  };
  for (const Case& c : cases) {
    Result<std::vector<AuditRow>> rows = audit.value()->History(c.query);
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.status().ToString();
    std::vector<std::int64_t> ids;
    for (const AuditRow& row : rows.value()) ids.push_back(row.id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}

TEST(AuditLogTest, FailuresNameTheDatabase) {
  TempDir folder;
  std::string notADatabase = folder.File("audit.db");
  velkor::testing::WriteFile(notADatabase, std::string(4096, 'x'));
  std::string aFolder = folder.File("folder.db");
  std::filesystem::create_directories(aFolder);
  for (const std::string& path : {notADatabase, aFolder}) {
    auto audit = AuditLog::Open(path, "ann");
    ASSERT_FALSE(audit.ok());
    EXPECT_EQ(audit.status().cause(), Cause::kSystem);
    EXPECT_THAT(audit.status().message(), HasSubstr(path));
    auto reading = AuditLog::OpenForReading(path);
    ASSERT_FALSE(reading.ok());
    EXPECT_THAT(reading.status().message(), HasSubstr(path));
  }
  EXPECT_THAT(AuditLog::OpenForReading(aFolder).status().message(), HasSubstr("is a directory"));

  // A table another program dropped: nothing can be recorded, and the
  // failure says so rather than passing as done.
  std::string dropped = folder.File("dropped.db");
  auto open = AuditLog::Open(dropped, "ann");
  ASSERT_TRUE(open.ok());
  ExecuteDirectly(dropped, "DROP TABLE audit;");
  auto started = open.value().Start({"a", "udisk", std::nullopt, std::nullopt});
  ASSERT_FALSE(started.ok());
  EXPECT_THAT(started.status().message(), HasSubstr("no such table"));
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

TEST(AuditTimeTest, TimestampsOfKnownMoments) {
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
  for (const Case& c : cases) {
    EXPECT_EQ(UtcTimestamp(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(ParseUtcTimestamp(c.text), c.seconds * 1000) << c.text;
  }
  EXPECT_EQ(UtcTimestampMs(1769851571123), "2026-01-31T09:26:11.123Z");
  EXPECT_EQ(UtcTimestampMs(-1), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(ParseUtcTimestamp("2026-01-31T09:26:11.123Z"), 1769851571123);
  EXPECT_EQ(ParseUtcTimestamp("2026-01-31T09:26:11.007Z"), 1769851571007);
}

TEST(AuditTimeTest, OtherTextIsNoTimestamp) {
  for (const char* text :
       {"", "2026-01-31", "2026-01-31T09:26:11", "2026-01-31 09:26:11Z", "2026-01-31T09:26:11.12Z",
        "2026-01-31T09:26:11.1234Z", "2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-01-31T24:00:00Z",
        "2026-01-31T09:60:00Z", "2026-01-31T09:26:11+08:00", "２026-01-31T09:26:11Z"}) {
    EXPECT_FALSE(ParseUtcTimestamp(text)) << text;
  }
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
