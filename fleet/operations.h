// SPDX-License-Identifier: Apache-2.0
// The work the fleet does on one recorder, over a velkor::Recorder, with
// the audit rows around every write or setting change. Each gives one
// report; a failure keeps the cause and words of the step that failed.
#ifndef VELKOR_FLEET_OPERATIONS_H_
#define VELKOR_FLEET_OPERATIONS_H_

#include <functional>
#include <optional>
#include <string>

#include "core/recorder_session.h"
#include "fleet/audit_log.h"
#include "fleet/raw_request.h"
#include "fleet/recorder_claims.h"
#include "fleet/report.h"

namespace velkor::fleet {

// Opens the recorder and logs in; the failure names the step.
Status OpenAndLogin(Recorder& recorder, const std::string& password);

// "info": ID code, the five record fields, resolution and battery.
RecorderReport ReadInfo(Recorder& recorder, const std::string& password);

// The changes pass the gate (recorder_claims.h): each runs while the
// recorder is claimed and is recorded before and after it runs. A recorder
// claimed elsewhere past the wait is left untouched (kRecorderBusy); an
// audit row that cannot be written stops the change before it is made.
//
// sync-time reports the clock it set ("clock": "2026-01-31 17:26:11
// UTC+08:00", the zone the recorder keeps).
RecorderReport SetClock(Recorder& recorder, const std::string& password, ChangeGate& gate);
RecorderReport SwitchUdisk(Recorder& recorder, const std::string& password, ChangeGate& gate);
// Sends the request with the password filled in (a CR LF is added) and
// reports the reply; ok only for a reply with "errCode" 200. A request that
// changes the recorder is claimed and audited with the record read before
// and after; the audit keeps its method only, never the request, which
// holds the password.
RecorderReport SendRaw(Recorder& recorder, const std::string& password, const RawRequest& request, ChangeGate& gate);

// A recorder's claim, taken before its record was read, and that record.
struct ClaimedRecord {
  RecorderClaim claim;
  Record before;
};

// An assign's second step on a recorder already open and logged in: claims
// it, reads the record as it is now (the audit's before), writes meant,
// reads it back and reports "verified" only when every byte read equals the
// byte meant. A record that reads back otherwise is kRefusedByRecorder: the
// recorder did not keep what it was given.
// meant is made from the record as read under the claim (a roster row that
// keeps the recorder's serial takes it from there). With early, the claim
// is already held and its record was read under it: neither is done again.
// The claim is released on return, after the audit's end row.
RecorderReport WriteAndVerify(Recorder& recorder, const std::function<Record(const Record& held)>& meant,
                              ChangeGate& gate, std::optional<ClaimedRecord> early = std::nullopt);

// The first field whose bytes differ, described; nullopt when equal.
std::optional<std::string> RecordDifference(const Record& read, const Record& meant);

// The record's fields as report values, the record's serial as
// "record_serial" beside the recorder's adb serial.
void AddRecordValues(RecorderReport& report, const Record& record);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_OPERATIONS_H_
