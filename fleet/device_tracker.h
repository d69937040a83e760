// SPDX-License-Identifier: Apache-2.0
// Docking and undocking as adb sees them, as they happen: the adb server's
// own device tracking ("host:track-devices" on its loopback port), which
// answers OKAY and then sends the whole listing again, hex4-counted, each
// time any device comes, goes or changes its state. Nothing is polled.
//
// The tracker keeps one thread of its own. It hands each whole listing
// (read by the one listing parser, ParseDeviceStates) to onListing, and
// says through onTrouble why tracking stopped working: no server listens
// (kConnectionRefused, after asking startServer for one when it was
// given), the server closed the stream (kConnectionClosed, as when it is
// killed), or it answered outside its protocol. It then connects again,
// waiting kFirstRetry at first and twice as long after each failure in a
// row, at most kLongestRetry; a listing received ends the run of failures.
//
// Why the tracker may start the server but does not run adb itself: only
// the caller knows which adb to run (the one beside the program, or the
// one velkorctl was told), and the fleet's source already starts a server
// the way adb does, by listing. A caller without one gets the refusal
// reported and the tracker retries until a server appears.
#ifndef VELKOR_FLEET_DEVICE_TRACKER_H_
#define VELKOR_FLEET_DEVICE_TRACKER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/device_listing.h"
#include "base/status.h"
#include "platform/env.h"

namespace velkor::fleet {

constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{5000};
// The longest a receive waits before the thread looks whether it is to
// stop: the bound of Stop(), since an Env socket may not be closed under a
// receive running on another thread.
constexpr std::chrono::milliseconds kTrackerSlice{100};

struct TrackerOptions {
  std::uint16_t port = 5037;  // the adb server's (core/adb_server_client.h AdbServerPort)
  // Each whole listing, on the tracker's thread, in the order received.
  std::function<void(const std::vector<ListedDevice>&)> onListing;
  // Why tracking stopped working, on the tracker's thread, once per failed
  // attempt. May be empty.
  std::function<void(const Status&)> onTrouble;
  // Asked, on the tracker's thread, when no server listens: starts one,
  // or says why it could not (then that failure is reported instead of
  // the refusal). May be empty: the refusal is reported as it is.
  std::function<Status()> startServer;
  std::chrono::milliseconds firstRetry = kFirstRetry;
  std::chrono::milliseconds longestRetry = kLongestRetry;
};

// The listing in one message of the stream: the short form of "adb
// devices", without the header line.
std::vector<ListedDevice> ParseTrackedListing(const std::string& payload);

class DeviceTracker {
 public:
  // env must outlive the tracker.
  DeviceTracker(platform::Env& env, TrackerOptions options);
  ~DeviceTracker();  // Stop()
  DeviceTracker(const DeviceTracker&) = delete;
  DeviceTracker& operator=(const DeviceTracker&) = delete;

  // Starts the thread; a second call does nothing.
  void Start();
  // Ends the thread and waits for it: within kTrackerSlice when it is
  // receiving or waiting to retry, plus whatever a callback under way
  // takes. No callback runs after it returns. Not from a callback.
  void Stop();

 private:
  void Run();
  // One connection: the request, its OKAY, then listings until the stop or
  // a failure, which it returns.
  Status TrackOnce();
  // Exactly count bytes, received in slices so that a stop is seen, or
  // why not (the stop: kCancelled; the deadline, when given: kNoReply).
  Result<std::string> Read(platform::Socket& socket, std::size_t count, const std::string& step,
                           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  // Waits before the next attempt; false when stopped meanwhile.
  bool WaitToRetry(std::chrono::milliseconds wait);
  void Report(const Status& why);

  platform::Env& env_;
  TrackerOptions options_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<platform::Event> wake_;
  bool listed_ = false;  // a listing came on the connection now open
  std::mutex mutex_;     // around Start and Stop
  std::thread thread_;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_DEVICE_TRACKER_H_
