// SPDX-License-Identifier: Apache-2.0
// The fleet board's rows: one per recorder adb has listed since the board
// opened, keyed by adb serial, with what is known of it (its adb state,
// the values read from it, its readiness, the job on it and the last
// action's result). Pure and deterministic: the board feeds it listings,
// readings and job steps, all on the user-interface thread, and draws
// what it holds.
//
// A recorder no longer listed is marked gone, never dropped: a recorder
// pulled in the middle of a job stays with its result until the user
// clears the gone rows.
#ifndef DORVANE_BOARD_BOARD_MODEL_H_
#define DORVANE_BOARD_BOARD_MODEL_H_

#include <optional>
#include <string>
#include <vector>

#include "base/device_listing.h"
#include "base/record_fields.h"
#include "base/status.h"

namespace dorvane::board {

enum class StorageMode { kNormal, kUdisk };

enum class JobKind { kAssign, kSyncClock, kUdisk, kRefresh };

// Where a row stands in the job it is part of.
enum class JobPhase {
  kNone,       // in no job since the board opened
  kQueued,     // chosen, not started yet
  kReading,    // opened and being read (an assign reads every recorder first)
  kWaiting,    // another program holds its claim: the job waits for it
  kWorking,    // its claim held: the change is being made
  kDone,
  kFailed,
  kCancelled,  // never started: the job was cancelled first
};

struct JobProgress {
  JobPhase phase = JobPhase::kNone;
  JobKind kind = JobKind::kRefresh;
  std::string holder;  // kWaiting: who holds the claim ("velkorctl, pid 42"; "" when unknown)
  // 0 to 100, for a bar; nullopt in no job.
  std::optional<int> Percent() const;
  bool UnderWay() const;  // queued, reading, waiting or working
};

struct LastAction {
  JobKind what = JobKind::kRefresh;
  velkor::Status result;
  long long utcMs = 0;  // when it ended
};

// What a read of a recorder gave: its values, or why it could not be read.
struct Reading {
  velkor::Status status;  // the open, login or read that failed
  std::string idCode;
  velkor::Record record;
  std::optional<int> battery;  // nullopt: it did not say
};

// A battery below this is shown as low.
constexpr int kLowBatteryPercent = 20;

struct BoardRow {
  std::string adbSerial;
  std::string adbState;  // as adb writes it: "device", "offline", "unauthorized", ...
  bool gone = false;     // no longer listed
  // Read from the recorder; empty until a read succeeded.
  bool valuesKnown = false;
  std::string recordSerial;
  std::string idCode;
  std::string userNo;
  std::string userName;
  std::string unitNo;
  std::string unitName;
  std::optional<int> battery;
  std::optional<StorageMode> storage;  // nullopt while unknown
  std::optional<LastAction> lastAction;
  // Why it is not ready, with the words of whoever said so: ok once its
  // values are read; kOffline or kUnauthorized from adb's state; the read's
  // failure (kWrongPassword, kConnectionRefused: no service, ...).
  velkor::Status readiness;
  bool reading = false;  // a read is under way
  JobProgress job;

  bool Ready() const { return !gone && adbState == "device" && readiness.ok() && valuesKnown; }
  bool LowBattery() const { return battery && *battery < kLowBatteryPercent; }
};

// adb's state word as readiness: ok for "device", else why adb cannot
// reach the recorder.
velkor::Status ReadinessOfState(const std::string& state);

class BoardModel {
 public:
  // Takes a whole listing: new recorders become rows at once (in the order
  // listed, after the rows there are), listed ones take their state, and
  // rows not listed are marked gone. Returns the serials that want
  // reading: listed as "device" and new, back after being gone, or just
  // become "device".
  std::vector<std::string> TakeListing(const std::vector<velkor::ListedDevice>& listing);

  // A read of the row has begun, and what it gave. A reading of a row that
  // is gone meanwhile still counts: its values were true when read.
  void StartReading(const std::string& serial);
  void TakeReading(const std::string& serial, const Reading& reading);

  // A job's steps on one row.
  void JobQueued(const std::string& serial, JobKind kind);
  void JobStep(const std::string& serial, JobPhase phase, const std::string& holder = "");
  // The row's part of the job ended with result (kCancelled: never
  // started); it becomes the row's last action. A U-disk switch that
  // succeeded sets the storage mode.
  void JobEnded(const std::string& serial, const velkor::Status& result, long long utcMs);

  // Drops the gone rows; returns how many.
  std::size_t ClearGone();

  const std::vector<BoardRow>& Rows() const { return rows_; }
  const BoardRow* Find(const std::string& serial) const;
  // The serials listed now, in row order.
  std::vector<std::string> ListedSerials() const;
  // The listing as last taken, for choosing recorders.
  std::vector<velkor::ListedDevice> Listed() const;

 private:
  BoardRow* Get(const std::string& serial);
  std::vector<BoardRow> rows_;
};

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_MODEL_H_
