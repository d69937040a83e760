// SPDX-License-Identifier: Apache-2.0
// The work the fleet does on one recorder, over a velkor::Recorder, with
// the audit rows around every write or setting change. Each gives one
// report; a failure keeps the cause and words of the step that failed.
#ifndef VELKOR_FLEET_OPERATIONS_H_
#define VELKOR_FLEET_OPERATIONS_H_

#include <optional>
#include <string>

#include "core/recorder_session.h"
#include "fleet/audit_log.h"
#include "fleet/report.h"

namespace velkor::fleet {

// Opens the recorder and logs in; the failure names the step.
Status OpenAndLogin(Recorder& recorder, const std::string& password);

// "info": ID code, the five record fields, resolution and battery.
RecorderReport ReadInfo(Recorder& recorder, const std::string& password);

// The setting changes: each is recorded before and after it runs. An audit
// row that cannot be written stops the change before it is made.
RecorderReport SetClock(Recorder& recorder, const std::string& password, AuditLog& audit);
RecorderReport SwitchUdisk(Recorder& recorder, const std::string& password, AuditLog& audit);
// Sends message (a JSON object text; a CR LF is added) and reports the
// reply; ok only for a reply with "errCode" 200. The audit keeps the method
// only: the message itself may hold a password.
RecorderReport SendRaw(Recorder& recorder, const std::string& password, const std::string& message, AuditLog& audit);

// An assign's second step on a recorder already open, logged in and read:
// writes meant, reads it back and reports "verified" only when every byte
// read equals the byte meant. A record that reads back otherwise is
// kRefusedByRecorder: the recorder did not keep what it was given.
RecorderReport WriteAndVerify(Recorder& recorder, const Record& before, const Record& meant, AuditLog& audit);

// The first field whose bytes differ, described; nullopt when equal.
std::optional<std::string> RecordDifference(const Record& read, const Record& meant);

// The record's fields as report values, the record's serial as
// "record_serial" beside the recorder's adb serial.
void AddRecordValues(RecorderReport& report, const Record& record);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_OPERATIONS_H_
