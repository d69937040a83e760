// SPDX-License-Identifier: Apache-2.0
#include "fleet/device_tracker.h"

#include <algorithm>
#include <optional>

#include "base/adb_words.h"
#include "core/adb_server_client.h"

namespace velkor::fleet {
namespace {

// Follows the adb server's device stream on one thread, hands listings to a callback and
// reconnects when the stream fails. Run repeats TrackOnce, which connects, sends the request,
// checks the answer and reads listings until something fails; Run then reports that status and
// waits. Stop works through stopping_, which Read and WaitToRetry check, so the socket is used by
// the tracker's thread alone.
constexpr char kTrackRequest[] = "host:track-devices";
// The request, its answer and a FAIL's reason come at once or not at all.
constexpr std::chrono::milliseconds kAnswerWait{5000};

// Takes either letter case, and four digits bound a message at 65535 bytes: "001a" gives 26.
std::optional<std::size_t> ParseHex4(const std::string& text) {
  if (text.size() != 4) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<std::size_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<std::size_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<std::size_t>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return value;
}

Status NotItsProtocol(const std::string& what) {
  return Status::Failure(Cause::kReplyMalformed, "adb server: not its protocol in the device tracking (" + what + ")");
}

Status Stopped() { return Status::Failure(Cause::kCancelled, "device tracking stopped"); }

}  // namespace

std::vector<ListedDevice> ParseTrackedListing(const std::string& payload) {
  // The one parser reads "adb devices" whole; the stream leaves out its
  // header line, which is what marks where the devices begin.
  return ParseDeviceStates(std::string("List of devices attached\n") + payload);
}

DeviceTracker::DeviceTracker(platform::Env& env, TrackerOptions options)
    : env_(env), options_(std::move(options)), wake_(env.NewEvent()) {}

DeviceTracker::~DeviceTracker() { Stop(); }

void DeviceTracker::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  // Cleared before the thread exists, because Run tests it first and would return at once after an
  // earlier Stop.
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void DeviceTracker::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  // The flag is set before the event: a woken WaitToRetry reads the flag next, and in the other
  // order could find it false and go on to another attempt.
  stopping_ = true;
  wake_->Set();
  // Joined with mutex_ held, so a concurrent Start waits until the old thread is gone.
  thread_.join();
}

void DeviceTracker::Run() {
  std::chrono::milliseconds wait = options_.firstRetry;
  while (!stopping_) {
    listed_ = false;
    Status why = TrackOnce();
    if (stopping_) return;
    // When the start succeeds, why stays the refusal: it is still reported, and the new server is
    // tried after the wait.
    if (why.cause() == Cause::kConnectionRefused && options_.startServer) {
      // No server yet: one is started (which takes a moment to listen),
      // and a failure to start it is what the user needs to hear.
      Status started = options_.startServer();
      if (stopping_) return;
      if (!started.ok()) why = started;
    }
    Report(why);
    // Reset before the wait, so a stream that had worked is retried quickly. With the defaults,
    // failures in a row wait 250, 500, 1000, 2000, 4000 and then 5000 ms.
    if (listed_) wait = options_.firstRetry;
    if (!WaitToRetry(wait)) return;
    wait = std::min(wait * 2, options_.longestRetry);
  }
}

Status DeviceTracker::TrackOnce() {
  Result<std::unique_ptr<platform::Socket>> made = env_.NewLoopbackSocket();
  if (!made.ok()) return made.status().Within("adb server");
  std::unique_ptr<platform::Socket> socket = std::move(made).value();
  Status connected = socket->Connect(options_.port);
  if (!connected.ok()) {
    // The cause is kept through the rewording because Run decides by it whether to call
    // startServer.
    if (connected.cause() == Cause::kConnectionRefused) {
      return Status::Failure(Cause::kConnectionRefused,
                             "adb is not running: no adb server listens on port " + std::to_string(options_.port) +
                                 " (" + connected.message() + ")");
    }
    return connected.Within("adb server");
  }
  const std::string request = EncodeAdbRequest(kTrackRequest).value();
  // Send may take only part of the request, so the loop goes on from what was sent.
  for (std::size_t sent = 0; sent < request.size();) {
    Result<std::size_t> now = socket->Send(request.data() + sent, request.size() - sent, kAnswerWait);
    if (!now.ok()) return now.status().Within("adb server: device tracking not asked");
    sent += now.value();
  }
  // One deadline covers the answer and, after a FAIL, the reason's length and text, so the three
  // reads together share kAnswerWait.
  const auto deadline = env_.SteadyNow() + kAnswerWait;
  Result<std::string> answer = Read(*socket, 4, "the answer", deadline);
  if (!answer.ok()) return answer.status();
  if (answer.value() == "FAIL") {
    // A reason that cannot be read does not hide the refusal: the general wording below stands in
    // for it.
    Result<std::string> length = Read(*socket, 4, "the reason", deadline);
    std::optional<std::size_t> count = length.ok() ? ParseHex4(length.value()) : std::nullopt;
    std::string why = "refused the device tracking";
    if (count) {
      Result<std::string> reason = Read(*socket, *count, "the reason", deadline);
      if (reason.ok() && !reason.value().empty()) why = reason.value();
    }
    return Status::Failure(CauseOfAdbWords(why, Cause::kAdbFailed), "adb server: " + why);
  }
  if (answer.value() != "OKAY") return NotItsProtocol("its answer");
  for (;;) {
    Result<std::string> length = Read(*socket, 4, "a listing's length");
    if (!length.ok()) return length.status();
    std::optional<std::size_t> count = ParseHex4(length.value());
    if (!count) return NotItsProtocol("a listing's length");
    // A length of "0000" makes Read return an empty payload at once, and that still counts as a
    // listing.
    Result<std::string> payload = Read(*socket, *count, "a listing");
    if (!payload.ok()) return payload.status();
    listed_ = true;
    if (options_.onListing) options_.onListing(ParseTrackedListing(payload.value()));
  }
}

Result<std::string> DeviceTracker::Read(platform::Socket& socket, std::size_t count, const std::string& step,
                                        std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::string bytes;
  while (bytes.size() < count) {
    if (stopping_) return Stopped();
    if (deadline && env_.SteadyNow() >= *deadline) {
      return Status::Failure(Cause::kNoReply, "adb server: no answer to the device tracking within " +
                                                  std::to_string(kAnswerWait.count() / 1000) + " s (" + step + ")");
    }
    char buffer[4096];
    // Asks for no more than is still missing, so the bytes of the next message stay in the socket
    // for the next Read.
    Result<std::size_t> got = socket.Receive(buffer, std::min(sizeof buffer, count - bytes.size()), kTrackerSlice);
    if (got.ok()) {
      bytes.append(buffer, got.value());
      continue;
    }
    // Quiet is the stream's normal state between changes; only the answer
    // to the request is awaited within a bound.
    if (got.status().cause() == Cause::kNoReply) continue;
    if (got.status().cause() == Cause::kConnectionClosed) {
      return Status::Failure(Cause::kConnectionClosed,
                             "adb server: the device tracking ended (the server stopped or closed it) while reading " +
                                 step);
    }
    return got.status().Within("adb server: device tracking, reading " + step);
  }
  return bytes;
}

bool DeviceTracker::WaitToRetry(std::chrono::milliseconds wait) {
  if (stopping_) return false;
  wake_->WaitUntil(env_.SteadyNow() + wait);
  // The flag decides, not the reason the wait ended.
  return !stopping_;
}

void DeviceTracker::Report(const Status& why) {
  if (options_.onTrouble && !why.ok() && why.cause() != Cause::kCancelled) options_.onTrouble(why);
}

}  // namespace velkor::fleet
