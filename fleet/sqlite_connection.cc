// SPDX-License-Identifier: Apache-2.0
#include "fleet/sqlite_connection.h"

#include <sqlite3.h>

namespace velkor::fleet {

void SqliteConnection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Result<SqliteConnection> SqliteConnection::Open(const std::string& path, int busyTimeoutMs) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) {
    std::string why = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return Status::Failure(Cause::kSystem, "cannot open the audit database " + path + ": " + why);
  }
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);
  return SqliteConnection(std::move(db), path);
}

Status SqliteConnection::Execute(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return Status::Ok();
  std::string why = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Status::Failure(Cause::kSystem, "audit database " + path_ + ": " + why);
}

Result<SqliteStatement> SqliteConnection::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return Status::Failure(Cause::kSystem, "audit database " + path_ + ": " + sqlite3_errmsg(db_.get()));
  }
  return SqliteStatement(statement, db_.get());
}

std::int64_t SqliteConnection::LastInsertId() const { return sqlite3_last_insert_rowid(db_.get()); }

void SqliteStatement::Bind(int index, const std::string& text) {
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

std::optional<std::string> SqliteStatement::Text(int column) const {
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(statement_.get(), column);
  int size = sqlite3_column_bytes(statement_.get(), column);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::int64_t SqliteStatement::Integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

}  // namespace velkor::fleet
