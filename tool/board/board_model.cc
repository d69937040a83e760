// SPDX-License-Identifier: Apache-2.0
#include "tool/board/board_model.h"

#include <algorithm>

namespace dorvane::board {

using velkor::Cause;
using velkor::Status;

// Keeps the board's rows in step with three kinds of event: listings, readings and job steps.
// TakeListing adds and updates rows and returns the serials to read; StartReading and TakeReading
// then bracket each read, while JobQueued, JobStep and JobEnded carry a row through a job. The
// reading and job calls find their row by adb serial through Get and do nothing when there is
// none, so they may still arrive after ClearGone has dropped it.
std::optional<int> JobProgress::Percent() const {
  switch (phase) {
    case JobPhase::kNone: return std::nullopt;
    case JobPhase::kQueued: return 0;
    case JobPhase::kReading: return 25;
    case JobPhase::kWaiting: return 40;
    case JobPhase::kWorking: return 60;
    // A failed or cancelled job fills the bar too: 100 means over, not successful.
    case JobPhase::kDone:
    case JobPhase::kFailed:
    case JobPhase::kCancelled: return 100;
  }
  return std::nullopt;
}

bool JobProgress::UnderWay() const {
  return phase == JobPhase::kQueued || phase == JobPhase::kReading || phase == JobPhase::kWaiting ||
         phase == JobPhase::kWorking;
}

// Matches whole words. A state not named here becomes kOffline with the word kept in the message;
// an empty one reads "adb lists it as unknown".
Status ReadinessOfState(const std::string& state) {
  if (state == "device") return Status::Ok();
  if (state == "unauthorized") return Status::Failure(Cause::kUnauthorized, "adb lists it as unauthorized");
  // "no permissions": this user may not open the USB device, which the
  // recorder's authorization cannot mend but the user can.
  if (state == "no") return Status::Failure(Cause::kUnauthorized, "adb has no permission to use its USB device");
  // offline, connecting, authorizing, recovery, ...: adb cannot reach it now.
  return Status::Failure(Cause::kOffline, "adb lists it as " + (state.empty() ? std::string("unknown") : state));
}

std::vector<std::string> BoardModel::TakeListing(const std::vector<velkor::ListedDevice>& listing) {
  std::vector<std::string> toRead;
  // An empty listing marks every row gone. A listed row keeps its old flag here, since the next
  // loop needs it to notice a return.
  for (BoardRow& row : rows_) {
    const bool listed = std::any_of(listing.begin(), listing.end(),
                                    [&row](const velkor::ListedDevice& d) { return d.serial == row.adbSerial; });
    if (!listed) row.gone = true;
  }
  for (const velkor::ListedDevice& device : listing) {
    BoardRow* row = Get(device.serial);
    const bool isNew = row == nullptr;
    if (isNew) {
      rows_.push_back(BoardRow{});
      // Taken after push_back, which may move the rows: a pointer from Find or Get does not
      // outlast a listing that adds one.
      row = &rows_.back();
      row->adbSerial = device.serial;
    }
    // Both compare with the row's old values, so they come before the assignments below. "offline"
    // followed by "device" asks for a read; a further "device" does not.
    const bool wasGone = row->gone;
    const bool becameDevice = row->adbState != "device" && device.state == "device";
    row->gone = false;
    row->adbState = device.state;
    if (device.state == "device") {
      // Whatever kept it from being reached is past; the read says more.
      if (isNew || wasGone || becameDevice) toRead.push_back(device.serial);
      // Another cause, such as kWrongPassword from a read, stays until the next read replaces it.
      if (!row->readiness.ok() && (row->readiness.cause() == Cause::kOffline ||
                                   row->readiness.cause() == Cause::kUnauthorized)) {
        row->readiness = Status::Ok();
      }
    } else {
      row->readiness = ReadinessOfState(device.state);
    }
  }
  return toRead;
}

void BoardModel::StartReading(const std::string& serial) {
  if (BoardRow* row = Get(serial)) row->reading = true;
}

void BoardModel::TakeReading(const std::string& serial, const Reading& reading) {
  BoardRow* row = Get(serial);
  if (row == nullptr) return;  // cleared meanwhile
  row->reading = false;
  row->readiness = reading.status;
  // After a failed read the earlier values stay on the row, with valuesKnown unchanged; readiness
  // alone makes Ready() false.
  if (!reading.status.ok()) return;
  row->valuesKnown = true;
  row->idCode = reading.idCode;
  row->recordSerial = reading.record.serial;
  row->userNo = reading.record.user_no;
  row->userName = reading.record.user_name;
  row->unitNo = reading.record.unit_no;
  row->unitName = reading.record.unit_name;
  row->battery = reading.battery;
  // It answered through adb, so it is not in U-disk mode now.
  row->storage = StorageMode::kNormal;
}

void BoardModel::JobQueued(const std::string& serial, JobKind kind) {
  if (BoardRow* row = Get(serial)) row->job = JobProgress{JobPhase::kQueued, kind, ""};
}

void BoardModel::JobStep(const std::string& serial, JobPhase phase, const std::string& holder) {
  BoardRow* row = Get(serial);
  // A late step cannot turn a finished row back into a working one.
  if (row == nullptr || !row->job.UnderWay()) return;
  row->job.phase = phase;
  row->job.holder = phase == JobPhase::kWaiting ? holder : "";
}

void BoardModel::JobEnded(const std::string& serial, const Status& result, long long utcMs) {
  BoardRow* row = Get(serial);
  if (row == nullptr) return;
  row->job.phase = result.ok() ? JobPhase::kDone
                               : (result.cause() == Cause::kCancelled ? JobPhase::kCancelled : JobPhase::kFailed);
  row->job.holder.clear();
  row->lastAction = LastAction{row->job.kind, result, utcMs};
  // A later successful read sets it back to kNormal.
  if (result.ok() && row->job.kind == JobKind::kUdisk) row->storage = StorageMode::kUdisk;
}

std::size_t BoardModel::ClearGone() {
  const std::size_t before = rows_.size();
  // The remaining rows keep their order, but pointers to rows become invalid.
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const BoardRow& row) { return row.gone; }), rows_.end());
  return before - rows_.size();
}

const BoardRow* BoardModel::Find(const std::string& serial) const {
  for (const BoardRow& row : rows_) {
    if (row.adbSerial == serial) return &row;
  }
  return nullptr;
}

BoardRow* BoardModel::Get(const std::string& serial) {
  // The cast only takes back the const added on this line, so one search serves both.
  return const_cast<BoardRow*>(static_cast<const BoardModel*>(this)->Find(serial));
}

std::vector<std::string> BoardModel::ListedSerials() const {
  std::vector<std::string> serials;
  for (const BoardRow& row : rows_) {
    if (!row.gone) serials.push_back(row.adbSerial);
  }
  return serials;
}

std::vector<velkor::ListedDevice> BoardModel::Listed() const {
  std::vector<velkor::ListedDevice> listed;
  for (const BoardRow& row : rows_) {
    // The third field stays empty because a row keeps only serial and state.
    if (!row.gone) listed.push_back({row.adbSerial, row.adbState, ""});
  }
  return listed;
}

}  // namespace dorvane::board
