// SPDX-License-Identifier: Apache-2.0
// The audit history: every write and setting change the fleet makes on a
// recorder, recorded in SQLite before it runs ("started") and after it
// ("done" or "failed", with the failure's cause and words), so a run cut
// short leaves a started row without an end. Safe for several processes at
// once (WAL, busy timeout) and for the worker threads of one. A row's time
// is taken while its transaction holds the write lock, so the ids, in the
// order the writes happened, and the times agree.
//
// Each row is on disk (SQLite's full synchronous commit) before Start or
// Finish returns, so a power cut never loses the record of a change that
// was made. That costs a flush of the disk per transaction; rows that
// workers of one run hand in while a transaction is under way go into the
// next one together (a group commit), so eight recorders changed at once
// cost two or three flushes rather than sixteen.
#ifndef VELKOR_FLEET_AUDIT_LOG_H_
#define VELKOR_FLEET_AUDIT_LOG_H_

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/record_fields.h"
#include "base/status.h"
#include "fleet/audit_time.h"
#include "fleet/sqlite_connection.h"

namespace velkor::fleet {

constexpr int kAuditBusyTimeoutMs = 10000;

struct AuditStart {
  std::string serial;
  std::string operation;              // "assign", "sync-time", "udisk", "send"
  std::optional<Record> before;       // the record as read before an assign
  std::optional<std::string> detail;  // what is meant: the record to write, the method sent
};

struct AuditRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> startedId;  // on "done" and "failed": the row they end
  std::string time;                       // UTC, "2026-01-31T09:26:11.123Z" (older rows: "...:11Z")
  std::string hostUser;
  std::string serial;
  std::string operation;
  std::string state;                        // "started", "done", "failed"
  std::optional<std::string> recordBefore;  // JSON object text
  std::optional<std::string> recordAfter;   // JSON object text
  std::optional<std::string> detail;
  std::optional<std::string> result;  // a failure's message
  std::optional<std::string> cause;   // a failure's cause, as CauseName gives it
};

// Which rows History gives: every row of each change (a "started" row and
// its end) that has a row matching all that is set.
struct AuditQuery {
  // The adb serial, or the record's serial before or after the change, is
  // one of these; empty: any recorder.
  std::vector<std::string> serials;
  std::optional<std::int64_t> sinceUtcMs;  // at or after, milliseconds since 1970
  std::optional<std::int64_t> untilUtcMs;  // before
};

class AuditLog {
 public:
  // Opens or creates the database (and its folder) for writing, in WAL mode
  // with foreign keys enforced, and migrates an older schema (audit_schema.h).
  // A database newer than this program is refused and not written.
  static Result<AuditLog> Open(const std::string& path, std::string hostUser);

  // Opens an existing database for reading only: no folder is made and
  // nothing is written, so a folder this user cannot write is no obstacle.
  // An older schema is read as it is (rows without a cause column read as
  // having none); a newer one is refused. nullopt when there is no database
  // file: nothing was audited yet.
  static Result<std::optional<AuditLog>> OpenForReading(const std::string& path);

  // Moved only while no row is being written.
  AuditLog(AuditLog&& other) noexcept
      : db_(std::move(other.db_)),
        hostUser_(std::move(other.hostUser_)),
        version_(other.version_),
        insert_(std::move(other.insert_)),
        started_(std::move(other.started_)) {}

  // The "started" row; its id is handed to Finish.
  Result<std::int64_t> Start(const AuditStart& start);
  Status Finish(std::int64_t startedId, const Status& result, const std::optional<Record>& after = std::nullopt);

  // In the order the rows were written (by id).
  Result<std::vector<AuditRow>> History(const AuditQuery& query);
  // Only the rows whose adb serial is the one given, when one is.
  Result<std::vector<AuditRow>> History(const std::optional<std::string>& serial);

 private:
  AuditLog(SqliteConnection db, std::string hostUser, std::optional<int> version)
      : db_(std::move(db)), hostUser_(std::move(hostUser)), version_(version) {}
  // A row handed in, waiting for the transaction that writes it.
  struct PendingRow {
    AuditRow row;  // a Finish's row (startedId set) takes its serial and operation from the started row
    Result<std::int64_t> written = Status::Failure(Cause::kSystem, "not written");
    bool failedAlone = false;  // its own fault, whatever became of the batch
    bool done = false;
  };
  // Writes the row with those handed in meanwhile: its id, or why not.
  Result<std::int64_t> Write(AuditRow row);
  // One transaction for the batch; each row's outcome set. A Finish whose
  // started row is missing fails alone; anything else fails the batch.
  void WriteBatch(const std::vector<PendingRow*>& batch);
  Status FillFromStartedRow(AuditRow& row);
  Result<std::int64_t> InsertLocked(const AuditRow& row);
  Result<std::vector<AuditRow>> Select(const std::string& where, const std::vector<std::string>& parameters);

  std::mutex dbMutex_;  // one user of the shared connection at a time
  std::mutex queueMutex_;
  std::condition_variable written_;
  std::vector<PendingRow*> queue_;  // handed in, not yet taken by a writer
  bool writing_ = false;            // a thread is writing a batch
  SqliteConnection db_;
  std::string hostUser_;
  // The schema version read: kAuditSchemaVersion once opened for writing;
  // nullopt for a database without the audit table.
  std::optional<int> version_;
  // Under dbMutex_: the row insert, prepared at the first row; and the
  // serial and operation of each started row this log wrote whose end is
  // not written yet, which its end row repeats.
  std::optional<SqliteStatement> insert_;
  std::map<std::int64_t, std::pair<std::string, std::string>> started_;
};

// The record as a JSON object text, and back.
std::string RecordJson(const Record& record);
std::optional<Record> RecordFromJson(const std::string& text);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_AUDIT_LOG_H_
