// SPDX-License-Identifier: Apache-2.0
#include "tool/board/board_parts.h"

#include "core/adb_server_client.h"
#include "fleet/adb_source.h"
#include "fleet/device_tracker.h"

namespace dorvane::board {
namespace {

// adb's own device tracking as the board's feed.
class TrackerFeed : public ListingFeed {
 public:
  TrackerFeed(velkor::platform::Env& env, velkor::fleet::RecorderSource& source) : env_(env), source_(source) {}
  // A feed dropped without a call to Stop still ends its tracking, before the members go.
  ~TrackerFeed() override { Stop(); }

  void Start(Watchers watchers) override {
    velkor::fleet::TrackerOptions options;
    options.port = velkor::AdbServerPort(env_);
    options.onListing = std::move(watchers.onListing);
    options.onTrouble = std::move(watchers.onTrouble);
    velkor::fleet::RecorderSource& source = source_;
    // The capture refers to the source object itself, not to the local name, so it outlasts Start
    // but needs the source to outlive the tracker.
    options.startServer = [&source]() -> velkor::Status {
      velkor::Result<std::vector<velkor::ListedDevice>> listed = source.ListAttached();
      return listed.ok() ? velkor::Status::Ok() : listed.status();
    };
    tracker_ = std::make_unique<velkor::fleet::DeviceTracker>(env_, std::move(options));
    tracker_->Start();
  }
  void Stop() override {
    // There is no tracker when Start was never called, and the destructor still comes here.
    if (tracker_) tracker_->Stop();
  }

 private:
  velkor::platform::Env& env_;
  velkor::fleet::RecorderSource& source_;
  std::unique_ptr<velkor::fleet::DeviceTracker> tracker_;
};

}  // namespace

BoardParts MakeAdbBoardParts(velkor::platform::Env& env, velkor::AdbPlace adb, std::string auditPath,
                             std::string hostUser) {
  BoardParts parts;
  parts.source = velkor::fleet::MakeAdbSource(env, std::move(adb));
  // The feed refers to the object that parts.source owns, so moving parts leaves it valid.
  // BoardParts declares feed after source, so feed is destroyed first.
  parts.feed = std::make_unique<TrackerFeed>(env, *parts.source);
  parts.auditPath = std::move(auditPath);
  parts.hostUser = std::move(hostUser);
  return parts;
}

}  // namespace dorvane::board
