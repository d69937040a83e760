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
  const RosterEntry* entry = nullptr;
};

void OpenAndRead(Candidate& candidate, const std::string& password) {
  candidate.ready = OpenAndLogin(*candidate.recorder, password);
  if (!candidate.ready.ok()) return;
  Result<Record> before = candidate.recorder->ReadRecord();
  if (before.ok()) {
    candidate.before = before.value();
  } else {
    candidate.ready = before.status().Within("reading its record failed");
  }
}

bool InRoster(const Roster& roster, const std::string& serial) {
  return std::any_of(roster.entries.begin(), roster.entries.end(),
                     [&](const RosterEntry& e) { return e.record.serial == serial; });
}

// Gives each roster row the one recorder that claims it; a row claimed by
// several is reported and given none.
void MatchRoster(std::vector<Candidate>& candidates, const Roster& roster, std::vector<RecorderReport>& failures) {
  std::map<std::string, std::vector<Candidate*>> claims;
  for (Candidate& candidate : candidates) {
    if (!candidate.ready.ok()) continue;
    bool byAdb = InRoster(roster, candidate.serial);
    claims[byAdb ? candidate.serial : candidate.before.serial].push_back(&candidate);
  }
  for (const RosterEntry& entry : roster.entries) {
    auto claim = claims.find(entry.record.serial);
    if (claim == claims.end()) continue;
    if (claim->second.size() > 1) {
      std::string who;
      for (Candidate* c : claim->second) who += (who.empty() ? "" : ", ") + c->serial;
      RecorderReport report = NotAttachedReport(entry.record.serial, "assign");
      report.status = Status::Failure(
          Cause::kSeveralDevices,
          "serial \"" + entry.record.serial + "\" is held by more than one recorder (" + who + "): none was written");
      failures.push_back(std::move(report));
      continue;
    }
    claim->second.front()->entry = &entry;
  }
}

bool Reported(const std::vector<RecorderReport>& reports, const std::string& serial) {
  return std::any_of(reports.begin(), reports.end(), [&](const RecorderReport& r) { return r.serial == serial; });
}

}  // namespace

std::vector<RecorderReport> AssignRoster(RecorderSource& source, const Selection& selection, const Roster& roster,
                                         const std::string& password, AuditLog& audit, const WorkOptions& options) {
  const std::vector<std::string>& serials = selection.chosen;
  std::vector<Candidate> candidates(serials.size());
  RunInParallel(serials.size(), options.jobs, [&](std::size_t i) {
    candidates[i].serial = serials[i];
    candidates[i].recorder = source.NewRecorder(serials[i]);
    OpenAndRead(candidates[i], password);
  });

  std::vector<RecorderReport> failures;
  MatchRoster(candidates, roster, failures);
  std::vector<Candidate*> matched;
  for (Candidate& candidate : candidates) {
    if (candidate.entry != nullptr) {
      matched.push_back(&candidate);
    } else {
      candidate.recorder.reset();  // left alone: its forward goes now
    }
  }
  std::vector<RecorderReport> reports(matched.size());
  Progress progress(matched.size(), options.progress);
  RunInParallel(matched.size(), options.jobs, [&](std::size_t i) {
    Candidate& c = *matched[i];
    reports[i] = WriteAndVerify(*c.recorder, c.before, c.entry->record, audit);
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
    if (reached || Reported(reports, entry.record.serial)) continue;
    RecorderReport report = NotAttachedReport(entry.record.serial, "assign");
    if (anyUnread)
      report.status = Status::Failure(Cause::kNoDevice, "not attached (or on a recorder that could not be read)");
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace velkor::fleet
