// SPDX-License-Identifier: Apache-2.0
#include "fleet/sqlite_connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace velkor::fleet {

// Wraps the SQLite C API so that handles are released by their owners and failures come back as a
// Status. Open and OpenReadOnly both go through OpenWith; the query helpers prepare a statement,
// step it once and copy column 0 before it is finalized. A statement keeps a bare pointer to the
// connection for its error text; sqlite3_close_v2 puts off the real close until the last statement
// is finalized, so either may be destroyed first. A transaction holds a reference to its
// SqliteConnection, which therefore has to outlive it.
void SqliteConnection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {

// A file name as a URI path: the characters a URI gives meaning to are
// escaped, and a drive letter gets the slash SQLite's URIs put before it.
std::string UriOfPath(const std::string& path) {
  std::string uri = "file:";
  if (path.size() >= 2 && path[1] == ':') uri += "/";
  for (char c : path) {
    // Left bare, '?' would start the query part, '#' the fragment and '%' an escape. '#' is 0x23,
    // so "a#b.db" becomes "file:a%23b.db".
    if (c == '%' || c == '?' || c == '#') {
      const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      uri += hex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri;
}

bool HasWalFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path + "-wal"), error);
}

}  // namespace

Result<SqliteConnection> SqliteConnection::OpenWith(const std::string& path, const std::string& name, int flags,
                                                    int busyTimeoutMs) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  // Owned before rc is looked at: a failed open usually still yields a handle, which has to be
  // closed.
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) {
    std::string why = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return Status::Failure(Cause::kSystem, "cannot open the audit database " + path + ": " + why);
  }
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);
  return SqliteConnection(std::move(db), path);
}

Result<SqliteConnection> SqliteConnection::Open(const std::string& path, int busyTimeoutMs) {
  return OpenWith(path, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeoutMs);
}

Result<SqliteConnection> SqliteConnection::OpenReadOnly(const std::string& path, int busyTimeoutMs) {
  Result<SqliteConnection> db = OpenWith(path, path, SQLITE_OPEN_READONLY, busyTimeoutMs);
  if (!db.ok()) return db;
  // SQLite opens lazily: the first read is where a WAL database finds it
  // cannot make its shared memory.
  Result<std::int64_t> probe = db.value().QueryInteger("PRAGMA user_version");
  if (probe.ok()) return db;
  // The mask cuts an extended code to its primary one: SQLITE_READONLY_CANTINIT, 1288, becomes 8,
  // SQLITE_READONLY.
  int code = sqlite3_errcode(db.value().db_.get()) & 0xFF;
  // Other errors are reported as they are. So are these two beside a "-wal" file, since an
  // immutable read ignores the log and would miss changes kept there.
  if ((code != SQLITE_READONLY && code != SQLITE_CANTOPEN) || HasWalFile(path)) {
    return probe.status();
  }
  return OpenWith(path, UriOfPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busyTimeoutMs);
}

Status SqliteConnection::Failure(const std::string& what) const {
  return Status::Failure(Cause::kSystem, "audit database " + path_ + ": " + what);
}

Status SqliteConnection::Execute(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return Status::Ok();
  std::string why = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Failure(why);
}

Result<SqliteStatement> SqliteConnection::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return Failure(sqlite3_errmsg(db_.get()));
  }
  return SqliteStatement(statement, db_.get());
}

Result<std::optional<std::string>> SqliteConnection::QueryText(const std::string& sql) {
  Result<SqliteStatement> statement = Prepare(sql);
  if (!statement.ok()) return statement.status();
  Result<bool> row = statement.value().Step();
  // Step gives SQLite's words alone; Failure puts the database's path before them.
  if (!row.ok()) return Failure(row.status().message());
  if (!row.value()) return std::optional<std::string>();
  return statement.value().Text(0);
}

Result<std::int64_t> SqliteConnection::QueryInteger(const std::string& sql) {
  Result<SqliteStatement> statement = Prepare(sql);
  if (!statement.ok()) return statement.status();
  Result<bool> row = statement.value().Step();
  if (!row.ok()) return Failure(row.status().message());
  // Unlike in QueryText, no row is a failure here, while a NULL column reads as 0.
  if (!row.value()) return Failure("no row from " + sql);
  return statement.value().Integer(0);
}

std::int64_t SqliteConnection::LastInsertId() const { return sqlite3_last_insert_rowid(db_.get()); }

void SqliteStatement::Bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so text may be gone before Step runs.
  sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::Bind(int index, const std::optional<std::string>& text) {
  if (text) {
    Bind(index, *text);
  } else {
    sqlite3_bind_null(statement_.get(), index);
  }
}

void SqliteStatement::Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_.get(), index, value); }

Result<bool> SqliteStatement::Step() {
  int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Status::Failure(Cause::kSystem, sqlite3_errmsg(db_));
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_.get());
  // sqlite3_reset keeps the bindings; without this a parameter left unbound would carry the last
  // row's value into the next.
  sqlite3_clear_bindings(statement_.get());
}

std::optional<std::string> SqliteStatement::Text(int column) const {
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::nullopt;
  // Asked for before the size: this call may convert the value to UTF-8, and the bytes are counted
  // after that.
  const unsigned char* text = sqlite3_column_text(statement_.get(), column);
  int size = sqlite3_column_bytes(statement_.get(), column);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

SqliteTransaction::~SqliteTransaction() {
  if (open_) (void)db_.Execute("ROLLBACK;");
}

Status SqliteTransaction::Begin() {
  Status begun = db_.Execute("BEGIN IMMEDIATE;");
  open_ = begun.ok();
  return begun;
}

Status SqliteTransaction::Commit() {
  Status committed = db_.Execute("COMMIT;");
  // A COMMIT that fails, as when the database is busy, can leave the transaction open, so it stays
  // marked for the destructor's ROLLBACK.
  open_ = !committed.ok();
  return committed;
}

std::int64_t SqliteStatement::Integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

}  // namespace velkor::fleet
