// SPDX-License-Identifier: Apache-2.0
// Assigning a roster: each row's record written to the recorder it names
// and verified. The recorders a row may name are opened and read first, so
// that the roster is matched whole before anything is written. A row names
// its recorder as roster.h says: by adb serial (a recorder on USB), by the
// serial its record holds, or by either, the adb serial first.
#ifndef VELKOR_FLEET_ASSIGN_H_
#define VELKOR_FLEET_ASSIGN_H_

#include <string>
#include <vector>

#include "base/device_listing.h"
#include "fleet/recorder_claims.h"
#include "fleet/recorder_source.h"
#include "fleet/report.h"
#include "fleet/roster.h"
#include "fleet/run_on_each.h"
#include "fleet/selection.h"

namespace velkor::fleet {

// The recorders an assign opens and reads:
// - the ones asked for by serial (-s), when any were: asking narrows the run;
// - otherwise, when every row names its recorder by adb serial only, the
//   ones the rows name: no other recorder can take a row, so no other is
//   opened (a named one adb does not list is not attached);
// - otherwise every attached one, since a row may name its recorder by the
//   serial its record holds, which only reading it tells.
Selection RecordersToRead(const std::vector<ListedDevice>& attached, const std::vector<std::string>& asked,
                          const Roster& roster);

// Reports, in this order: the written recorders; roster rows more than one
// recorder takes (kSeveralDevices: none of them is written); the recorders
// that could not be opened, logged in or read; the serials chosen but not
// attached; and the roster rows no recorder took (kNoDevice). The progress
// counts the writes. Each write passes the gate (operations.h
// WriteAndVerify). A recorder no other program holds when it is read is
// claimed before that read and kept claimed until its write has ended (or
// let go at once when no row can take it); one held elsewhere is claimed,
// waiting, when it is written, and read again then.
std::vector<RecorderReport> AssignRoster(RecorderSource& source, const Selection& selection, const Roster& roster,
                                         const std::string& password, ChangeGate& gate, const WorkOptions& options);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_ASSIGN_H_
