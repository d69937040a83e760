// SPDX-License-Identifier: Apache-2.0
// Assigning a roster: each row's record written to the recorder it names
// and verified. Every chosen recorder is opened and read first, so that
// the roster is matched whole before anything is written; a row is matched
// by the recorder's adb serial when adb lists it so (a recorder on USB),
// otherwise by the serial in its record.
#ifndef VELKOR_FLEET_ASSIGN_H_
#define VELKOR_FLEET_ASSIGN_H_

#include <string>
#include <vector>

#include "fleet/audit_log.h"
#include "fleet/recorder_source.h"
#include "fleet/report.h"
#include "fleet/roster.h"
#include "fleet/run_on_each.h"
#include "fleet/selection.h"

namespace velkor::fleet {

// Reports, in this order: the written recorders; roster serials held by
// more than one recorder (kSeveralDevices: none of them is written); the
// recorders that could not be opened, logged in or read; the serials asked
// for but not attached; and the roster rows no recorder matched
// (kNoDevice). The progress counts the writes.
std::vector<RecorderReport> AssignRoster(RecorderSource& source, const Selection& selection, const Roster& roster,
                                         const std::string& password, AuditLog& audit, const WorkOptions& options);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_ASSIGN_H_
