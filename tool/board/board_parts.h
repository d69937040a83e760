// SPDX-License-Identifier: Apache-2.0
// What the fleet board works with, handed in whole so that tests put fakes
// in their place: where live listings come from (adb's device tracking),
// the recorders and their claims (the fleet's RecorderSource), and the
// audit every change is written to.
#ifndef DORVANE_BOARD_BOARD_PARTS_H_
#define DORVANE_BOARD_BOARD_PARTS_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/adb_place.h"
#include "base/device_listing.h"
#include "base/status.h"
#include "fleet/recorder_source.h"
#include "platform/env.h"

namespace dorvane::board {

// Live listings of the attached recorders, from a thread of the feed's own.
class ListingFeed {
 public:
  struct Watchers {
    std::function<void(const std::vector<velkor::ListedDevice>&)> onListing;  // each whole listing
    std::function<void(const velkor::Status&)> onTrouble;                     // why listings stopped coming
  };
  virtual ~ListingFeed() = default;
  // Starts the thread; its first listing follows soon.
  virtual void Start(Watchers watchers) = 0;
  // Ends the thread (bounded); no watcher is called after it returns.
  virtual void Stop() = 0;
};

struct BoardParts {
  std::unique_ptr<velkor::fleet::RecorderSource> source;
  std::unique_ptr<ListingFeed> feed;  // stopped before the source goes
  // The audit database (fleet/audit_place.h DefaultAuditPath); "" when
  // there is none, which refuses every change: a change is audited first.
  std::string auditPath;
  std::string hostUser;  // who changes, for the audit ("ann@pc-7")
  // Recorders worked on at once by a job.
  std::size_t jobs = 8;
};

// The real parts: the adb source and the adb server's device tracking on
// env (its server port from ANDROID_ADB_SERVER_PORT or 5037). When no
// server runs, the tracking starts one through the source's listing, as
// the adb program starts one for "adb devices".
BoardParts MakeAdbBoardParts(velkor::platform::Env& env, velkor::AdbPlace adb, std::string auditPath,
                             std::string hostUser);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_PARTS_H_
