// The work velkorctl does on one recorder for each subcommand, over a
// RecorderSession, with the audit rows around every write or setting change.
#ifndef VELKORCTL_OPERATIONS_H_
#define VELKORCTL_OPERATIONS_H_

#include <optional>
#include <string>

#include "audit_log.h"
#include "recorder_link.h"
#include "report.h"

namespace velkorctl {

// Opens the session and logs in; the failure names the step.
Status OpenAndLogin(RecorderSession& session, const std::string& password);

// ID code, the five record fields, resolution and battery.
RecorderReport RunInfo(RecorderSession& session, const std::string& serial, const std::string& password);

// The setting changes: each is recorded before and after it runs. An audit
// row that cannot be written stops the change before it is made.
RecorderReport RunSyncTime(RecorderSession& session, const std::string& serial, const std::string& password,
                           AuditLog& audit);
RecorderReport RunUdisk(RecorderSession& session, const std::string& serial, const std::string& password,
                        AuditLog& audit);
// Sends message (a JSON object text; a CR LF is added) and reports the reply;
// ok only for a reply with "errCode" 200. The audit keeps the method only:
// the message itself may hold a password.
RecorderReport RunSend(RecorderSession& session, const std::string& serial, const std::string& password,
                       const std::string& message, AuditLog& audit);

// An assign's second step on a recorder already open, logged in and read:
// writes meant, reads it back and reports "verified" only when every byte
// read equals the byte meant.
RecorderReport WriteAndVerify(RecorderSession& session, const std::string& serial, const Record& before,
                              const Record& meant, AuditLog& audit);

// The first field whose bytes differ, described; nullopt when equal.
std::optional<std::string> RecordDifference(const Record& read, const Record& meant);

// The record's fields as report values, the record's serial as
// "record_serial" beside the recorder's adb serial.
void AddRecordValues(RecorderReport& report, const Record& record);

}  // namespace velkorctl

#endif  // VELKORCTL_OPERATIONS_H_
