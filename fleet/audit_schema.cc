// SPDX-License-Identifier: Apache-2.0
#include "fleet/audit_schema.h"

#include <array>
#include <string>

namespace velkor::fleet {
namespace {

// The current schema, for a new database.
constexpr char kSchema[] =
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

// One step from the version before `to`. The list is in order and has one
// step for every version after 0, so any older database reaches the current
// one by the steps after its own version.
struct Migration {
  int to;
  const char* sql;
};
constexpr std::array<Migration, 1> kMigrations = {{
    // Failures keep their cause's name beside their message.
    {1, "ALTER TABLE audit ADD COLUMN cause TEXT;"},
}};
static_assert(kMigrations.size() == kAuditSchemaVersion, "one migration per version after 0");

Status StampVersion(SqliteConnection& db, int version) {
  return db.Execute("PRAGMA user_version = " + std::to_string(version) + ";");
}

// Under the write lock: reads the version again (another process may have
// moved it meanwhile) and takes one step. Sets `current` once nothing is
// left to do.
Status MigrateOneStep(SqliteConnection& db, bool& current) {
  SqliteTransaction transaction(db);
  if (Status begun = transaction.Begin(); !begun.ok()) return begun;
  Result<std::int64_t> stamped = db.QueryInteger("PRAGMA user_version");
  if (!stamped.ok()) return stamped.status();
  Result<std::optional<int>> version = ReadAuditSchemaVersion(db);
  if (!version.ok()) return version.status();
  if (!version.value()) {
    if (Status made = db.Execute(kSchema); !made.ok()) return made;
    if (Status marked = StampVersion(db, kAuditSchemaVersion); !marked.ok()) return marked;
  } else if (*version.value() > kAuditSchemaVersion) {
    return RefuseNewerSchema(db, *version.value());
  } else if (*version.value() < kAuditSchemaVersion) {
    const Migration& step = kMigrations[static_cast<std::size_t>(*version.value())];
    if (Status migrated = db.Execute(step.sql); !migrated.ok()) return migrated;
    if (Status marked = StampVersion(db, step.to); !marked.ok()) return marked;
  } else if (stamped.value() != kAuditSchemaVersion) {
    // Current in shape, made before the version was kept.
    if (Status marked = StampVersion(db, kAuditSchemaVersion); !marked.ok()) return marked;
  } else {
    current = true;
    return Status::Ok();
  }
  return transaction.Commit();
}

}  // namespace

Result<std::optional<int>> ReadAuditSchemaVersion(SqliteConnection& db) {
  Result<std::int64_t> stamped = db.QueryInteger("PRAGMA user_version");
  if (!stamped.ok()) return stamped.status();
  if (stamped.value() != 0) return std::optional<int>(static_cast<int>(stamped.value()));
  Result<std::int64_t> hasTable =
      db.QueryInteger("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'audit'");
  if (!hasTable.ok()) return hasTable.status();
  if (hasTable.value() == 0) return std::optional<int>();
  Result<std::int64_t> hasCause =
      db.QueryInteger("SELECT count(*) FROM pragma_table_info('audit') WHERE name = 'cause'");
  if (!hasCause.ok()) return hasCause.status();
  return std::optional<int>(hasCause.value() != 0 ? 1 : 0);
}

Status RefuseNewerSchema(const SqliteConnection& db, int version) {
  if (version <= kAuditSchemaVersion) return Status::Ok();
  return Status::Failure(Cause::kSystem, "the audit database " + db.path() + " has schema version " +
                                             std::to_string(version) + ", newer than the version this program knows (" +
                                             std::to_string(kAuditSchemaVersion) +
                                             "): it is left as it is; use the newer program that wrote it");
}

Status MigrateAuditSchema(SqliteConnection& db) {
  // Most opens find the database current: they need no write lock.
  Result<std::int64_t> stamped = db.QueryInteger("PRAGMA user_version");
  if (!stamped.ok()) return stamped.status();
  if (stamped.value() == kAuditSchemaVersion) return Status::Ok();
  for (bool current = false; !current;) {
    if (Status step = MigrateOneStep(db, current); !step.ok()) return step;
  }
  return Status::Ok();
}

}  // namespace velkor::fleet
