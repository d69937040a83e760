// SPDX-License-Identifier: Apache-2.0
// An owned SQLite connection and prepared statement (RAII). A failure is
// kSystem with SQLite's own words and the database file's name.
#ifndef VELKOR_FLEET_SQLITE_CONNECTION_H_
#define VELKOR_FLEET_SQLITE_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velkor::fleet {

class SqliteStatement;

class SqliteConnection {
 public:
  // Opens (creating when missing) the database file with the busy timeout.
  static Result<SqliteConnection> Open(const std::string& path, int busyTimeoutMs);
  // Opens an existing database file for reading only, so a folder this
  // user cannot write is no obstacle. A database in WAL mode needs its
  // shared-memory file, which such a folder cannot take; when no other
  // connection holds the database (no "-wal" file beside it), the file is
  // then read as immutable, as it is on the disk.
  static Result<SqliteConnection> OpenReadOnly(const std::string& path, int busyTimeoutMs);

  SqliteConnection(SqliteConnection&&) noexcept = default;
  SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

  Status Execute(const std::string& sql);
  Result<SqliteStatement> Prepare(const std::string& sql);
  // The first column of the first row sql gives; nullopt for no row or NULL.
  Result<std::optional<std::string>> QueryText(const std::string& sql);
  Result<std::int64_t> QueryInteger(const std::string& sql);
  std::int64_t LastInsertId() const;
  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  SqliteConnection(std::unique_ptr<sqlite3, Closer> db, std::string path)
      : db_(std::move(db)), path_(std::move(path)) {}
  static Result<SqliteConnection> OpenWith(const std::string& path, const std::string& name, int flags,
                                           int busyTimeoutMs);
  Status Failure(const std::string& what) const;
  std::unique_ptr<sqlite3, Closer> db_;
  std::string path_;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) noexcept = default;
  SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

  // Parameters are numbered from 1.
  void Bind(int index, const std::string& text);
  void Bind(int index, const std::optional<std::string>& text);  // NULL when absent
  void Bind(int index, std::int64_t value);
  // True while a row is there; false at the end.
  Result<bool> Step();
  // Ready to run again, its parameters unbound: a statement kept for many
  // rows is prepared once.
  void Reset();
  std::optional<std::string> Text(int column) const;  // nullopt for NULL
  std::int64_t Integer(int column) const;

 private:
  friend class SqliteConnection;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  SqliteStatement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  sqlite3* db_;
};

// A write transaction that takes the write lock at its start (waiting for
// it within the busy timeout), so what it reads cannot change before it
// writes. Rolled back unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& db) : db_(db) {}
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  Status Begin();
  Status Commit();

 private:
  SqliteConnection& db_;
  bool open_ = false;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_SQLITE_CONNECTION_H_
