/*
 * Keeps a trail of recorder operations in a SQLite table to which rows are only added. Start
 * inserts a "started" row and returns its id; Finish takes that id, copies the serial and
 * operation from the row and inserts a second one, "done" or "failed", linked back through
 * started_id. A started row that no other row refers to is therefore an operation whose end was
 * not recorded. The methods share one connection, guarded by mutex_.
 */
#include "audit_log.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace velkorctl {
namespace {

// Run on each open: IF NOT EXISTS leaves a table already there as it is, so a change to the
// columns here does not reach existing databases. The CHECK list must hold each state that Start
// and Finish write.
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
    " result TEXT);"
    "CREATE INDEX IF NOT EXISTS audit_serial ON audit(serial);";

Status MakeParentFolder(const std::string& path) {
  std::filesystem::path parent = std::filesystem::u8path(path).parent_path();
  // A bare name such as "audit.db" has no parent, and there is no folder to make.
  if (parent.empty()) return Status::Ok();
  std::error_code error;
  // A folder that already exists is no error. The error_code form reports failures without
  // throwing, so they can be returned as a Status.
  std::filesystem::create_directories(parent, error);
  if (error) return Status::Failed("cannot create the folder " + parent.u8string() + ": " + error.message());
  return Status::Ok();
}

}  // namespace

std::string UtcTimestamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
#if defined(_WIN32)
  // The Windows function takes its arguments in the opposite order. Both forms fill the caller's
  // own struct, not a buffer shared between threads.
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  // The text is 20 characters for a four-digit year, well within the buffer, and its fixed width
  // makes times sort correctly as plain text.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string RecordJson(const Record& record) {
  Json::Value object(Json::objectValue);
  // The field table drives both writing and reading, so a field added to RecordFields() is also
  // required by RecordFromJson, which then refuses rows stored without it.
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
  // Valid JSON that is not an object, such as "[]", is refused as well.
  if (!reader->parse(text.data(), text.data() + text.size(), &object, &errors) || !object.isObject()) {
    return std::nullopt;
  }
  Record record;
  for (const RecordField& field : RecordFields()) {
    const Json::Value& member = object[field.name];
    // Looking up a missing key yields a null value, so an absent field fails here just like one of
    // the wrong type. Extra keys are ignored.
    if (!member.isString()) return std::nullopt;
    record.*field.member = member.asString();
  }
  return record;
}

// The folder must exist before SQLite can create the file in it, and the schema must be in place
// before the first insert. The first step that fails is returned and no log is made.
Outcome<AuditLog> AuditLog::Open(const std::string& path, std::string hostUser) {
  if (Status made = MakeParentFolder(path); !made.ok) return made;
  Outcome<SqliteConnection> db = SqliteConnection::Open(path, kAuditBusyTimeoutMs);
  if (!db.ok()) return db.status();
  // WAL lets a reader and a writer of another run go on at once; the busy
  // timeout makes a second writer wait instead of failing.
  if (Status wal = db.value().Execute("PRAGMA journal_mode=WAL;"); !wal.ok) return wal;
  if (Status schema = db.value().Execute(kSchema); !schema.ok) return schema;
  return AuditLog(std::move(db.value()), std::move(hostUser));
}

Outcome<std::int64_t> AuditLog::Insert(const AuditRow& row) {
  // Held until the id is read below: an insert by another thread in between would change what
  // LastInsertId returns.
  std::lock_guard<std::mutex> lock(mutex_);
  Outcome<SqliteStatement> statement = db_.Prepare(
      "INSERT INTO audit (started_id, time, host_user, serial, operation, state, record_before, record_after,"
      " detail, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!statement.ok()) return statement.status();
  SqliteStatement& insert = statement.value();
  if (row.startedId) {
    insert.Bind(1, *row.startedId);
  } else {
    // An empty optional binds NULL, which marks a row that has no started row before it.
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
  Outcome<bool> step = insert.Step();
  if (!step.ok()) return Status::Failed("cannot write to the audit database " + db_.path() + ": " + step.error());
  return db_.LastInsertId();
}

Outcome<std::int64_t> AuditLog::Start(const AuditStart& start) {
  AuditRow row;
  row.time = UtcTimestamp();
  row.hostUser = hostUser_;
  row.serial = start.serial;
  row.operation = start.operation;
  row.state = "started";
  // Without a known earlier record the column stays NULL, which differs from a record with empty
  // fields.
  if (start.before) row.recordBefore = RecordJson(*start.before);
  row.detail = start.detail;
  return Insert(row);
}

Status AuditLog::Finish(std::int64_t startedId, const Status& result, const std::optional<Record>& after) {
  AuditRow row;
  {
    // The inner block releases the lock before Insert takes the same mutex, which is not
    // recursive; holding it longer would deadlock. Rows that others add in between do not matter,
    // since the link is by id.
    std::lock_guard<std::mutex> lock(mutex_);
    Outcome<SqliteStatement> statement = db_.Prepare("SELECT serial, operation FROM audit WHERE id = ?");
    if (!statement.ok()) return statement.status();
    statement.value().Bind(1, startedId);
    Outcome<bool> found = statement.value().Step();
    if (!found.ok() || !found.value()) return Status::Failed("audit row " + std::to_string(startedId) + " is missing");
    row.serial = statement.value().Text(0).value_or("");
    row.operation = statement.value().Text(1).value_or("");
  }
  row.startedId = startedId;
  row.time = UtcTimestamp();
  row.hostUser = hostUser_;
  row.state = result.ok ? "done" : "failed";
  if (after) row.recordAfter = RecordJson(*after);
  // The error text is stored for failures alone; a "done" row leaves result NULL.
  if (!result.ok) row.result = result.error;
  Outcome<std::int64_t> inserted = Insert(row);
  return inserted.status();
}

// Gives the rows of one serial, or of every recorder when serial is nullopt, in the order they
// were inserted. No matching rows is a success with an empty vector.
Outcome<std::vector<AuditRow>> AuditLog::History(const std::optional<std::string>& serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string sql =
      "SELECT id, started_id, time, host_user, serial, operation, state, record_before, record_after, detail,"
      " result FROM audit";
  if (serial) sql += " WHERE serial = ?";
  sql += " ORDER BY id";
  Outcome<SqliteStatement> statement = db_.Prepare(sql);
  if (!statement.ok()) return statement.status();
  SqliteStatement& query = statement.value();
  // The placeholder exists only when a serial was given, so the bind depends on the same condition
  // as the WHERE clause.
  if (serial) query.Bind(1, *serial);
  std::vector<AuditRow> rows;
  while (true) {
    Outcome<bool> step = query.Step();
    if (!step.ok()) return Status::Failed("cannot read the audit database " + db_.path() + ": " + step.error());
    if (!step.value()) break;
    AuditRow row;
    row.id = query.Integer(0);
    // The text form is asked first because it can tell NULL from a number; a NULL read as an
    // integer would come back as 0.
    if (query.Text(1)) row.startedId = query.Integer(1);
    row.time = query.Text(2).value_or("");
    row.hostUser = query.Text(3).value_or("");
    row.serial = query.Text(4).value_or("");
    row.operation = query.Text(5).value_or("");
    row.state = query.Text(6).value_or("");
    // These columns may be NULL and stay optional, while the NOT NULL ones above fall back to an
    // empty string.
    row.recordBefore = query.Text(7);
    row.recordAfter = query.Text(8);
    row.detail = query.Text(9);
    row.result = query.Text(10);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velkorctl
