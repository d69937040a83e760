/*
 * Exercises the audit log on real SQLite files in a temporary folder: open it for a host user,
 * start a change, finish it, read the history back. Starting and finishing each add a row, and the
 * value handed out at the start ties the closing row to the opening one. The tests therefore count
 * rows: two for a finished change, one for a change cut short.
 */
#include "audit_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <thread>

#include "temp_folder.h"

namespace velkorctl {
namespace {

using testing::TempFolder;

// The two records differ in every field, so a before and an after that were swapped or mixed
// cannot compare equal.
const Record kBefore{"1234567", "000001", "旧用户", "310000000001", "旧单位"};
const Record kAfter{"A000001", "000101", "张三", "310000000002", "城东分局"};

TEST(AuditLogTest, StartedAndEndRowsKeepWhoWhatAndTheRecords) {
  TempFolder folder;
  // The folder is made when missing, as the user's data folder may be.
  Outcome<AuditLog> audit = AuditLog::Open(folder.File("deep/er/audit.db"), "ann");
  ASSERT_TRUE(audit.ok()) << audit.error();
  auto started = audit.value().Start({"emulator-5554", "assign", kBefore, RecordJson(kAfter)});
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(audit.value().Finish(started.value(), Status::Ok(), kAfter).ok);
  auto failed = audit.value().Start({"emulator-5556", "udisk", std::nullopt, std::nullopt});
  ASSERT_TRUE(audit.value().Finish(failed.value(), Status::Failed("no reply within 5 s")).ok);

  auto rows = audit.value().History(std::nullopt);
  ASSERT_TRUE(rows.ok());
  // Two changes give four rows in writing order: 0 started and 1 done for the first, 2 started and
  // 3 failed for the second. The indexing below relies on this size.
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
  // Finish was given no serial, so the row can only have it through the value Start returned.
  EXPECT_EQ(done.serial, "emulator-5554");
  EXPECT_EQ(RecordFromJson(*done.recordAfter), kAfter);
  EXPECT_FALSE(done.result);
  EXPECT_EQ(rows.value()[3].state, "failed");
  EXPECT_EQ(rows.value()[3].result, "no reply within 5 s");

  auto one = audit.value().History(std::string("emulator-5556"));
  ASSERT_EQ(one.value().size(), 2u);
  EXPECT_EQ(one.value()[0].operation, "udisk");
}

TEST(AuditLogTest, AnInterruptedChangeLeavesItsStartedRowAlone) {
  TempFolder folder;
  {
    auto audit = AuditLog::Open(folder.File("audit.db"), "ann");
    audit.value().Start({"emulator-5554", "sync-time", std::nullopt, std::nullopt});
  }  // the process ends here, as in a crash
  auto reopened = AuditLog::Open(folder.File("audit.db"), "bob");
  auto rows = reopened.value().History(std::nullopt);
  // Opening the log again, even as another user, neither adds a row nor closes the one left open.
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].state, "started");
}

TEST(AuditLogTest, IsInWalModeSoTwoRunsRecordAtOnce) {
  TempFolder folder;
  std::string path = folder.File("audit.db");
  auto first = AuditLog::Open(path, "ann");
  auto second = AuditLog::Open(path, "bob");
  ASSERT_TRUE(first.ok() && second.ok());
  // Each call writes 50 changes of two rows, hence the 100 rows expected per serial below.
  auto writeMany = [](AuditLog& audit, const std::string& serial) {
    for (int i = 0; i < 50; ++i) {
      auto started = audit.Start({serial, "sync-time", std::nullopt, std::nullopt});
      ASSERT_TRUE(started.ok()) << started.error();
      ASSERT_TRUE(audit.Finish(started.value(), Status::Ok()).ok);
    }
  };
  std::thread a([&] { writeMany(first.value(), "a"); });
  std::thread b([&] { writeMany(second.value(), "b"); });
  a.join();
  b.join();
  // The first log also sees what the second one wrote, since both have the same file open.
  EXPECT_EQ(first.value().History(std::string("a")).value().size(), 100u);
  EXPECT_EQ(first.value().History(std::string("b")).value().size(), 100u);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // WAL mode is stored in the database file, so a separate plain connection reports it too.
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(AuditLogTest, AFileThatIsNoDatabaseIsNamedInTheError) {
  TempFolder folder;
  std::string path = folder.Write("audit.db", std::string(4096, 'x'));
  auto audit = AuditLog::Open(path, "ann");
  ASSERT_FALSE(audit.ok());
  EXPECT_THAT(audit.error(), ::testing::HasSubstr(path));
}

}  // namespace
}  // namespace velkorctl
