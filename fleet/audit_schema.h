// SPDX-License-Identifier: Apache-2.0
// The audit database's schema and how it grows. The version is kept in
// PRAGMA user_version; databases made before it was kept say 0 there, and
// their columns tell which of the two early shapes they have (version 0
// without the cause column, version 1 with it). A database is brought to
// the current version one migration at a time, each in a transaction of its
// own that holds the write lock from its start, so two processes opening one
// old database at once migrate it once. A database newer than this program
// is refused and left as it is.
#ifndef VELKOR_FLEET_AUDIT_SCHEMA_H_
#define VELKOR_FLEET_AUDIT_SCHEMA_H_

#include <optional>

#include "base/status.h"
#include "fleet/sqlite_connection.h"

namespace velkor::fleet {

// The version this program writes and reads.
constexpr int kAuditSchemaVersion = 1;

// The database's schema version; nullopt when it has no audit table yet.
// Only reads.
Result<std::optional<int>> ReadAuditSchemaVersion(SqliteConnection& db);

// Fails, naming the file and both versions, when version is newer than
// kAuditSchemaVersion.
Status RefuseNewerSchema(const SqliteConnection& db, int version);

// Makes the audit table in a new database, or migrates an older one to
// kAuditSchemaVersion; a database already current is not written.
Status MigrateAuditSchema(SqliteConnection& db);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_AUDIT_SCHEMA_H_
