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

  SqliteConnection(SqliteConnection&&) noexcept = default;
  SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

  Status Execute(const std::string& sql);
  Result<SqliteStatement> Prepare(const std::string& sql);
  std::int64_t LastInsertId() const;
  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  SqliteConnection(std::unique_ptr<sqlite3, Closer> db, std::string path)
      : db_(std::move(db)), path_(std::move(path)) {}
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

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_SQLITE_CONNECTION_H_
