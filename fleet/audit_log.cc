// SPDX-License-Identifier: Apache-2.0
#include "fleet/audit_log.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace velkor::fleet {
namespace {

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

Result<bool> HasCauseColumn(SqliteConnection& db) {
  Result<SqliteStatement> columns = db.Prepare("SELECT 1 FROM pragma_table_info('audit') WHERE name = 'cause'");
  if (!columns.ok()) return columns.status();
  return columns.value().Step();
}

// Databases made before failures kept their cause have no cause column.
// Two runs may add it at once: the one that loses finds it there.
Status AddCauseColumn(SqliteConnection& db) {
  Result<bool> has = HasCauseColumn(db);
  if (!has.ok()) return has.status();
  if (has.value()) return Status::Ok();
  Status added = db.Execute("ALTER TABLE audit ADD COLUMN cause TEXT;");
  if (added.ok()) return added;
  has = HasCauseColumn(db);
  return has.ok() && has.value() ? Status::Ok() : added;
}

// Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar),
// so the audit's time needs neither gmtime_r nor gmtime_s.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string TwoDigits(unsigned value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); }

}  // namespace

std::string UtcTimestamp(std::int64_t utcSeconds) {
  std::int64_t days = utcSeconds / 86400;
  std::int64_t second = utcSeconds % 86400;
  if (second < 0) {
    second += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  auto s = static_cast<unsigned>(second);
  return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + "T" + TwoDigits(s / 3600) + ":" +
         TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60) + "Z";
}

std::string UtcTimestampNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return UtcTimestamp(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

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
  if (Status made = MakeParentFolder(path); !made.ok()) return made;
  Result<SqliteConnection> db = SqliteConnection::Open(path, kAuditBusyTimeoutMs);
  if (!db.ok()) return db.status();
  // WAL lets a reader and a writer of another run go on at once; the busy
  // timeout makes a second writer wait instead of failing.
  if (Status wal = db.value().Execute("PRAGMA journal_mode=WAL;"); !wal.ok()) return wal;
  if (Status schema = db.value().Execute(kSchema); !schema.ok()) return schema;
  if (Status cause = AddCauseColumn(db.value()); !cause.ok()) return cause;
  return AuditLog(std::move(db.value()), std::move(hostUser));
}

Result<std::int64_t> AuditLog::Insert(const AuditRow& row) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result<SqliteStatement> statement = db_.Prepare(
      "INSERT INTO audit (started_id, time, host_user, serial, operation, state, record_before, record_after,"
      " detail, result, cause) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!statement.ok()) return statement.status();
  SqliteStatement& insert = statement.value();
  if (row.startedId) {
    insert.Bind(1, *row.startedId);
  } else {
    insert.Bind(1, std::optional<std::string>());
  }
  insert.Bind(2, row.time);
  insert.Bind(3, row.hostUser);
  insert.Bind(4, row.serial);
  insert.Bind(5, row.operation);
  insert.Bind(6, row.state);
  insert.Bind(7, row.recordBefore);
  insert.Bind(8, row.recordAfter);
  insert.Bind(9, row.detail);
  insert.Bind(10, row.result);
  insert.Bind(11, row.cause);
  Result<bool> step = insert.Step();
  if (!step.ok()) return step.status().Within("cannot write to the audit database " + db_.path());
  return db_.LastInsertId();
}

Result<std::int64_t> AuditLog::Start(const AuditStart& start) {
  AuditRow row;
  row.time = UtcTimestampNow();
  row.hostUser = hostUser_;
  row.serial = start.serial;
  row.operation = start.operation;
  row.state = "started";
  if (start.before) row.recordBefore = RecordJson(*start.before);
  row.detail = start.detail;
  return Insert(row);
}

Status AuditLog::Finish(std::int64_t startedId, const Status& result, const std::optional<Record>& after) {
  AuditRow row;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Result<SqliteStatement> statement = db_.Prepare("SELECT serial, operation FROM audit WHERE id = ?");
    if (!statement.ok()) return statement.status();
    statement.value().Bind(1, startedId);
    Result<bool> found = statement.value().Step();
    if (!found.ok()) return found.status().Within("cannot read the audit database " + db_.path());
    if (!found.value()) {
      return Status::Failure(Cause::kSystem, "audit row " + std::to_string(startedId) + " is missing");
    }
    row.serial = statement.value().Text(0).value_or("");
    row.operation = statement.value().Text(1).value_or("");
  }
  row.startedId = startedId;
  row.time = UtcTimestampNow();
  row.hostUser = hostUser_;
  row.state = result.ok() ? "done" : "failed";
  if (after) row.recordAfter = RecordJson(*after);
  if (!result.ok()) {
    row.result = result.message();
    row.cause = CauseName(result.cause());
  }
  Result<std::int64_t> inserted = Insert(row);
  return inserted.ok() ? Status::Ok() : inserted.status();
}

Result<std::vector<AuditRow>> AuditLog::History(const std::optional<std::string>& serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string sql =
      "SELECT id, started_id, time, host_user, serial, operation, state, record_before, record_after, detail,"
      " result, cause FROM audit";
  if (serial) sql += " WHERE serial = ?";
  sql += " ORDER BY id";
  Result<SqliteStatement> statement = db_.Prepare(sql);
  if (!statement.ok()) return statement.status();
  SqliteStatement& query = statement.value();
  if (serial) query.Bind(1, *serial);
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
