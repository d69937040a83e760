// SPDX-License-Identifier: Apache-2.0
#include "fleet/assign.h"

#include <algorithm>
#include <map>
#include <memory>

#include "fleet/operations.h"
#include "fleet/worker_pool.h"

namespace velkor::fleet {
namespace {

// An attached recorder on its way through an assign.
struct Candidate {
  std::string serial;
  std::unique_ptr<Recorder> recorder;
  Status ready;
  Record before;
  // Taken before before was read, when no other program held it then.
  RecorderClaim claim;
  const RosterEntry* entry = nullptr;
};

// The row a recorder takes: the one naming its adb serial, failing that the
// one naming the serial its record holds.
const RosterEntry* RowFor(const Candidate& candidate, const Roster& roster) {
  for (const RosterEntry& entry : roster.entries) {
    if (entry.namedBy != NamedBy::kRecordSerial && entry.name == candidate.serial) return &entry;
  }
  for (const RosterEntry& entry : roster.entries) {
    if (entry.namedBy != NamedBy::kAdbSerial && entry.name == candidate.before.serial) return &entry;
  }
  return nullptr;
}

// Opens, logs in and reads the record. A recorder no other program holds
// is claimed before the read, so that its record cannot change before it
// is written and the write needs neither a claim nor a read of its own; a
// recorder that no row can take is let go at once. A recorder held
// elsewhere is read unclaimed, and its write waits for it and reads again.
void OpenAndRead(Candidate& candidate, const std::string& password, RecorderClaims& claims, const Roster& roster) {
  candidate.ready = OpenAndLogin(*candidate.recorder, password);
  if (!candidate.ready.ok()) return;
  if (Result<RecorderClaim> claim = claims.TryClaim(candidate.serial); claim.ok()) {
    candidate.claim = std::move(claim).value();
  }
  Result<Record> before = candidate.recorder->ReadRecord();
  if (before.ok()) {
    candidate.before = before.value();
  } else {
    candidate.ready = before.status().Within("reading its record failed");
  }
  if (!candidate.ready.ok() || RowFor(candidate, roster) == nullptr) candidate.claim.reset();
}

// Gives each roster row the one recorder that takes it; a row several take
// is reported and given none.
void MatchRoster(std::vector<Candidate>& candidates, const Roster& roster, std::vector<RecorderReport>& failures) {
  std::map<const RosterEntry*, std::vector<Candidate*>> claims;
  for (Candidate& candidate : candidates) {
    if (!candidate.ready.ok()) continue;
    if (const RosterEntry* row = RowFor(candidate, roster)) claims[row].push_back(&candidate);
  }
  for (const RosterEntry& entry : roster.entries) {
    auto claim = claims.find(&entry);
    if (claim == claims.end()) continue;
    if (claim->second.size() > 1) {
      std::string who;
      for (Candidate* c : claim->second) who += (who.empty() ? "" : ", ") + c->serial;
      RecorderReport report = NotAttachedReport(entry.name, "assign");
      report.status =
          Status::Failure(Cause::kSeveralDevices, "serial \"" + entry.name + "\" is held by more than one recorder (" +
                                                      who + "): none was written");
      failures.push_back(std::move(report));
      continue;
    }
    claim->second.front()->entry = &entry;
  }
}

bool Reported(const std::vector<RecorderReport>& reports, const std::string& serial) {
  return std::any_of(reports.begin(), reports.end(), [&](const RecorderReport& r) { return r.serial == serial; });
}

bool EveryRowNamesAnAdbSerial(const Roster& roster) {
  return std::all_of(roster.entries.begin(), roster.entries.end(),
                     [](const RosterEntry& e) { return e.namedBy == NamedBy::kAdbSerial; });
}

}  // namespace

Selection RecordersToRead(const std::vector<ListedDevice>& attached, const std::vector<std::string>& asked,
                          const Roster& roster) {
  if (!asked.empty()) return ChooseNamed(attached, asked);
  if (EveryRowNamesAnAdbSerial(roster)) {
    std::vector<std::string> named;
    for (const RosterEntry& entry : roster.entries) named.push_back(entry.name);
    return ChooseNamed(attached, named);
  }
  Selection every;
  for (const ListedDevice& device : attached) every.chosen.push_back(device.serial);
  return every;
}

std::vector<RecorderReport> AssignRoster(RecorderSource& source, const Selection& selection, const Roster& roster,
                                         const std::string& password, ChangeGate& gate, const WorkOptions& options) {
  const std::vector<std::string>& serials = selection.chosen;
  std::vector<Candidate> candidates(serials.size());
  WorkerPool workers(options.jobs);  // for both steps
  workers.Run(serials.size(), [&](std::size_t i) {
    candidates[i].serial = serials[i];
    candidates[i].recorder = source.NewRecorder(serials[i]);
    OpenAndRead(candidates[i], password, gate.claims, roster);
  });

  std::vector<RecorderReport> failures;
  MatchRoster(candidates, roster, failures);
  std::vector<Candidate*> matched;
  for (Candidate& candidate : candidates) {
    if (candidate.entry != nullptr) {
      matched.push_back(&candidate);
    } else {
      candidate.claim.reset();     // left alone: let go now
      candidate.recorder.reset();
    }
  }
  // The recorders claimed already are written first: each ends without
  // waiting for another program, so a run never holds one while it waits
  // for one that another run holds (which may wait for this run's in turn).
  std::vector<std::size_t> order(matched.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return matched[i]->claim != nullptr; });
  std::vector<RecorderReport> reports(matched.size());
  Progress progress(matched.size(), options.progress);
  workers.Run(order.size(), [&](std::size_t k) {
    const std::size_t i = order[k];
    Candidate& c = *matched[i];
    const RosterEntry& entry = *c.entry;
    std::optional<ClaimedRecord> early;
    if (c.claim) early = ClaimedRecord{std::move(c.claim), c.before};
    reports[i] = WriteAndVerify(
        *c.recorder, [&entry](const Record& held) { return WrittenRecord(entry, held); }, gate, std::move(early));
    c.recorder->Close();
    progress.Count(reports[i].ok());
  });
  reports.insert(reports.end(), failures.begin(), failures.end());

  bool anyUnread = false;
  for (const Candidate& candidate : candidates) {
    if (candidate.ready.ok()) continue;
    anyUnread = true;
    RecorderReport report = NotAttachedReport(candidate.serial, "assign");
    report.status = candidate.ready;
    reports.push_back(std::move(report));
  }
  for (const std::string& serial : selection.notAttached) {
    if (!Reported(reports, serial)) reports.push_back(NotAttachedReport(serial, "assign"));
  }
  for (const RosterEntry& entry : roster.entries) {
    bool reached =
        std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.entry == &entry; });
    if (reached || Reported(reports, entry.name)) continue;
    RecorderReport report = NotAttachedReport(entry.name, "assign");
    // A recorder that could not be read may hold the serial a row names,
    // but not the adb serial (it is reported under that serial).
    if (anyUnread && entry.namedBy != NamedBy::kAdbSerial)
      report.status = Status::Failure(Cause::kNoDevice, "not attached (or on a recorder that could not be read)");
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace velkor::fleet
