// SPDX-License-Identifier: Apache-2.0
#include "fleet/audit_log.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <system_error>

#include "fleet/audit_schema.h"

namespace velkor::fleet {
namespace {

// Taken by SQLite inside the row's write transaction: the order of the
// times is the order of the ids.
constexpr char kNowWithMilliseconds[] = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

Status MakeParentFolder(const std::string& path) {
  std::filesystem::path parent = std::filesystem::u8path(path).parent_path();
  if (parent.empty()) return Status::Ok();
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) {
    return Status::Failure(Cause::kSystem, "cannot create the folder " + parent.u8string() + ": " + error.message());
  }
  return Status::Ok();
}

// SQLite would say only "unable to open database file".
Status RefuseFolder(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::u8path(path), error)) {
    return Status::Failure(Cause::kSystem, "the audit database " + path + " is a directory");
  }
  return Status::Ok();
}

// WAL lets a reader and a writer of another run go on at once; the busy
// timeout makes a second writer wait instead of failing. A file system
// that cannot share memory between processes keeps the old journal, and
// several runs at once would then fail where they should wait: refused.
Status UseWriteAheadLog(SqliteConnection& db) {
  Result<std::optional<std::string>> mode = db.QueryText("PRAGMA journal_mode=WAL");
  if (!mode.ok()) return mode.status();
  std::string now = mode.value().value_or("unknown");
  if (now == "wal") return Status::Ok();
  return Status::Failure(
      Cause::kSystem, "the audit database " + db.path() + " could not use write-ahead logging: journal mode is " + now);
}

// The rows' serial as the record before or after the change names it;
// NULL for rows without a record (or with text that is not JSON).
std::string RecordSerialOf(const char* column) {
  return std::string("CASE WHEN json_valid(") + column + ") THEN json_extract(" + column + ", '$.serial') END";
}

// "?1, ?2, ..." for count parameters starting at first.
std::string Placeholders(std::size_t first, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i ? ", ?" : "?") + std::to_string(first + i);
  return text;
}

// SQLite's own words for SQLITE_BUSY and SQLITE_IOERR, which the race
// below gives; any other failure is the database's own and counts at once.
bool RaceOfTheSwitch(const Status& failure) {
  const std::string& words = failure.message();
  return words.find("database is locked") != std::string::npos || words.find("disk I/O error") != std::string::npos;
}

// Opens the database and turns write-ahead logging on, refusing a newer
// database before anything (the journal mode included) is written to it.
// Runs that meet on a database not made yet race in SQLite's switch to
// write-ahead logging: the switch is refused at once as "locked" (no busy
// wait applies to it), and a reader that meets it half done sees an I/O
// error. Both pass within moments, so the open is tried again, for as long
// as a busy write would be waited for, before its failure counts.
Result<SqliteConnection> OpenInWriteAheadLog(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAuditBusyTimeoutMs);
  for (;;) {
    Result<SqliteConnection> opened = SqliteConnection::Open(path, kAuditBusyTimeoutMs);
    if (!opened.ok()) return opened.status();
    SqliteConnection& db = opened.value();
    Status settled = Status::Ok();
    Result<std::optional<int>> version = ReadAuditSchemaVersion(db);
    if (!version.ok()) {
      settled = version.status();
    } else {
      if (version.value()) {
        if (Status newer = RefuseNewerSchema(db, *version.value()); !newer.ok()) return newer;
      }
      settled = UseWriteAheadLog(db);
    }
    if (settled.ok()) return opened;
    if (!RaceOfTheSwitch(settled) || std::chrono::steady_clock::now() >= deadline) return settled;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string RecordJson(const Record& record) {
  Json::Value object(Json::objectValue);
  for (const RecordField& field : RecordFields()) object[field.name] = record.*field.member;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, object);
}

std::optional<Record> RecordFromJson(const std::string& text) {
  Json::Value object;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &object, &errors) || !object.isObject()) {
    return std::nullopt;
  }
  Record record;
  for (const RecordField& field : RecordFields()) {
    const Json::Value& member = object[field.name];
    if (!member.isString()) return std::nullopt;
    record.*field.member = member.asString();
  }
  return record;
}

Result<AuditLog> AuditLog::Open(const std::string& path, std::string hostUser) {
  if (Status folder = RefuseFolder(path); !folder.ok()) return folder;
  if (Status made = MakeParentFolder(path); !made.ok()) return made;
  Result<SqliteConnection> opened = OpenInWriteAheadLog(path);
  if (!opened.ok()) return opened.status();
  SqliteConnection& db = opened.value();
  if (Status keys = db.Execute("PRAGMA foreign_keys=ON;"); !keys.ok()) return keys;
  if (Status migrated = MigrateAuditSchema(db); !migrated.ok()) return migrated;
  return AuditLog(std::move(opened).value(), std::move(hostUser), kAuditSchemaVersion);
}

Result<std::optional<AuditLog>> AuditLog::OpenForReading(const std::string& path) {
  if (Status folder = RefuseFolder(path); !folder.ok()) return folder;
  std::error_code error;
  bool exists = std::filesystem::exists(std::filesystem::u8path(path), error);
  if (error) return Status::Failure(Cause::kSystem, "cannot reach the audit database " + path + ": " + error.message());
  if (!exists) return std::optional<AuditLog>();
  Result<SqliteConnection> opened = SqliteConnection::OpenReadOnly(path, kAuditBusyTimeoutMs);
  if (!opened.ok()) return opened.status();
  Result<std::optional<int>> version = ReadAuditSchemaVersion(opened.value());
  if (!version.ok()) return version.status();
  if (version.value()) {
    if (Status newer = RefuseNewerSchema(opened.value(), *version.value()); !newer.ok()) return newer;
  }
  return std::optional<AuditLog>(AuditLog(std::move(opened).value(), "", version.value()));
}

Result<std::int64_t> AuditLog::InsertLocked(const AuditRow& row) {
  if (!insert_) {
    Result<SqliteStatement> statement = db_.Prepare(
        "INSERT INTO audit (started_id, time, host_user, serial, operation, state, record_before, record_after,"
        " detail, result, cause) VALUES (?, " +
        std::string(kNowWithMilliseconds) + ", ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!statement.ok()) return statement.status();
    insert_.emplace(std::move(statement).value());
  }
  SqliteStatement& insert = *insert_;
  if (row.startedId) {
    insert.Bind(1, *row.startedId);
  } else {
    insert.Bind(1, std::optional<std::string>());
  }
  insert.Bind(2, row.hostUser);
  insert.Bind(3, row.serial);
  insert.Bind(4, row.operation);
  insert.Bind(5, row.state);
  insert.Bind(6, row.recordBefore);
  insert.Bind(7, row.recordAfter);
  insert.Bind(8, row.detail);
  insert.Bind(9, row.result);
  insert.Bind(10, row.cause);
  Result<bool> step = insert.Step();
  insert.Reset();
  if (!step.ok()) return step.status().Within("cannot write to the audit database " + db_.path());
  return db_.LastInsertId();
}

Result<std::int64_t> AuditLog::Start(const AuditStart& start) {
  AuditRow row;
  row.hostUser = hostUser_;
  row.serial = start.serial;
  row.operation = start.operation;
  row.state = "started";
  if (start.before) row.recordBefore = RecordJson(*start.before);
  row.detail = start.detail;
  return Write(std::move(row));
}

Status AuditLog::Finish(std::int64_t startedId, const Status& result, const std::optional<Record>& after) {
  AuditRow row;
  row.startedId = startedId;
  row.hostUser = hostUser_;
  row.state = result.ok() ? "done" : "failed";
  if (after) row.recordAfter = RecordJson(*after);
  if (!result.ok()) {
    row.result = result.message();
    row.cause = CauseName(result.cause());
  }
  Result<std::int64_t> written = Write(std::move(row));
  return written.ok() ? Status::Ok() : written.status();
}

Result<std::int64_t> AuditLog::Write(AuditRow row) {
  PendingRow mine;
  mine.row = std::move(row);
  std::unique_lock<std::mutex> lock(queueMutex_);
  queue_.push_back(&mine);
  while (!mine.done) {
    if (writing_) {
      written_.wait(lock);
      continue;
    }
    // No transaction is under way: this thread writes what waits, its own
    // row among it, while the rows handed in meanwhile wait for the next.
    writing_ = true;
    std::vector<PendingRow*> batch;
    batch.swap(queue_);
    lock.unlock();
    WriteBatch(batch);
    lock.lock();
    for (PendingRow* pending : batch) pending->done = true;
    writing_ = false;
    written_.notify_all();
  }
  return mine.written;
}

void AuditLog::WriteBatch(const std::vector<PendingRow*>& batch) {
  std::lock_guard<std::mutex> lock(dbMutex_);
  SqliteTransaction transaction(db_);
  Status failed = transaction.Begin();
  for (PendingRow* pending : batch) {
    if (!failed.ok()) break;
    if (pending->row.startedId) {
      if (Status found = FillFromStartedRow(pending->row); !found.ok()) {
        pending->written = found;
        pending->failedAlone = true;
        continue;
      }
    }
    Result<std::int64_t> id = InsertLocked(pending->row);
    if (!id.ok()) {
      failed = id.status();
      break;
    }
    pending->written = id;
  }
  if (failed.ok()) failed = transaction.Commit();
  if (failed.ok()) {
    for (PendingRow* pending : batch) {
      if (pending->failedAlone) continue;
      // A row without a started row is a started row itself (Start).
      if (pending->row.startedId) {
        started_.erase(*pending->row.startedId);
      } else {
        started_[pending->written.value()] = {pending->row.serial, pending->row.operation};
      }
    }
    return;
  }
  // Rolled back, or never begun: no row of the batch was written.
  for (PendingRow* pending : batch) {
    if (!pending->failedAlone) pending->written = failed;
  }
}

Status AuditLog::FillFromStartedRow(AuditRow& row) {
  if (auto known = started_.find(*row.startedId); known != started_.end()) {
    row.serial = known->second.first;
    row.operation = known->second.second;
    return Status::Ok();
  }
  Result<SqliteStatement> statement = db_.Prepare("SELECT serial, operation FROM audit WHERE id = ?");
  if (!statement.ok()) return statement.status();
  statement.value().Bind(1, *row.startedId);
  Result<bool> found = statement.value().Step();
  if (!found.ok()) return found.status().Within("cannot read the audit database " + db_.path());
  if (!found.value()) {
    return Status::Failure(Cause::kSystem, "audit row " + std::to_string(*row.startedId) + " is missing");
  }
  row.serial = statement.value().Text(0).value_or("");
  row.operation = statement.value().Text(1).value_or("");
  return Status::Ok();
}

Result<std::vector<AuditRow>> AuditLog::History(const AuditQuery& query) {
  std::vector<std::string> parameters = query.serials;
  std::vector<std::string> conditions;
  if (!query.serials.empty()) {
    std::string serials = Placeholders(1, query.serials.size());
    conditions.push_back("(serial IN (" + serials + ") OR " + RecordSerialOf("record_before") + " IN (" + serials +
                         ") OR " + RecordSerialOf("record_after") + " IN (" + serials + "))");
  }
  if (query.sinceUtcMs) {
    parameters.push_back(UtcTimestampMs(*query.sinceUtcMs));
    conditions.push_back("julianday(time) >= julianday(?" + std::to_string(parameters.size()) + ")");
  }
  if (query.untilUtcMs) {
    parameters.push_back(UtcTimestampMs(*query.untilUtcMs));
    conditions.push_back("julianday(time) < julianday(?" + std::to_string(parameters.size()) + ")");
  }
  std::string where;
  if (!conditions.empty()) {
    // A change is its started row and its end: both are shown when either
    // matches, so a change is never shown half.
    where = "WHERE coalesce(started_id, id) IN (SELECT coalesce(started_id, id) FROM audit WHERE ";
    for (std::size_t i = 0; i < conditions.size(); ++i) where += (i ? " AND " : "") + conditions[i];
    where += ")";
  }
  return Select(where, parameters);
}

Result<std::vector<AuditRow>> AuditLog::History(const std::optional<std::string>& serial) {
  if (!serial) return Select("", {});
  return Select("WHERE serial = ?1", {*serial});
}

Result<std::vector<AuditRow>> AuditLog::Select(const std::string& where, const std::vector<std::string>& parameters) {
  std::lock_guard<std::mutex> lock(dbMutex_);
  if (!version_) return std::vector<AuditRow>();  // a database nothing was written to yet
  // A database older than the cause column is read as it is.
  const char* cause = *version_ >= 1 ? "cause" : "NULL";
  std::string sql =
      "SELECT id, started_id, time, host_user, serial, operation, state, record_before, record_after, detail,"
      " result, " +
      std::string(cause) + " FROM audit " + where + " ORDER BY id";
  Result<SqliteStatement> statement = db_.Prepare(sql);
  if (!statement.ok()) return statement.status();
  SqliteStatement& query = statement.value();
  for (std::size_t i = 0; i < parameters.size(); ++i) query.Bind(static_cast<int>(i + 1), parameters[i]);
  std::vector<AuditRow> rows;
  while (true) {
    Result<bool> step = query.Step();
    if (!step.ok()) return step.status().Within("cannot read the audit database " + db_.path());
    if (!step.value()) break;
    AuditRow row;
    row.id = query.Integer(0);
    if (query.Text(1)) row.startedId = query.Integer(1);
    row.time = query.Text(2).value_or("");
    row.hostUser = query.Text(3).value_or("");
    row.serial = query.Text(4).value_or("");
    row.operation = query.Text(5).value_or("");
    row.state = query.Text(6).value_or("");
    row.recordBefore = query.Text(7);
    row.recordAfter = query.Text(8);
    row.detail = query.Text(9);
    row.result = query.Text(10);
    row.cause = query.Text(11);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velkor::fleet
