// SPDX-License-Identifier: Apache-2.0
// The audit history: every write and setting change the fleet makes on a
// recorder, recorded in SQLite before it runs ("started") and after it
// ("done" or "failed", with the failure's cause and words), so a run cut
// short leaves a started row without an end. Safe for several processes at
// once (WAL, busy timeout) and for the worker threads of one.
#ifndef VELKOR_FLEET_AUDIT_LOG_H_
#define VELKOR_FLEET_AUDIT_LOG_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/record_fields.h"
#include "base/status.h"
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
  std::string time;                       // UTC, "2026-01-31T09:26:11Z"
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

class AuditLog {
 public:
  // Opens or creates the database (and its folder), in WAL mode. A
  // database an older velkorctl made gains the cause column.
  static Result<AuditLog> Open(const std::string& path, std::string hostUser);

  AuditLog(AuditLog&& other) noexcept : db_(std::move(other.db_)), hostUser_(std::move(other.hostUser_)) {}

  // The "started" row; its id is handed to Finish.
  Result<std::int64_t> Start(const AuditStart& start);
  Status Finish(std::int64_t startedId, const Status& result, const std::optional<Record>& after = std::nullopt);

  // Oldest first; only the serial's rows when one is given.
  Result<std::vector<AuditRow>> History(const std::optional<std::string>& serial);

 private:
  AuditLog(SqliteConnection db, std::string hostUser) : db_(std::move(db)), hostUser_(std::move(hostUser)) {}
  Result<std::int64_t> Insert(const AuditRow& row);

  std::mutex mutex_;  // one statement at a time on the shared connection
  SqliteConnection db_;
  std::string hostUser_;
};

// The record as a JSON object text, and back.
std::string RecordJson(const Record& record);
std::optional<Record> RecordFromJson(const std::string& text);

// A UTC second as the audit writes it: "2026-01-31T09:26:11Z".
std::string UtcTimestamp(std::int64_t utcSeconds);
// Now, so written.
std::string UtcTimestampNow();

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_AUDIT_LOG_H_
