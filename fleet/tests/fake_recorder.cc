// SPDX-License-Identifier: Apache-2.0
#include "fake_recorder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velkor::fleet::testing {
namespace {

// Plays the recorders, their claims and the source that lists them from memory. FakeSource owns
// the devices; a FakeRecorder or FakeClaim works on one of them by reference, so the source must
// outlive both. Claiming sets a flag on the device, destroying the claim clears it, and a change
// made in between looks at that flag, so a test can tell afterwards whether the claim was held.
// One mutex in the source guards the claim flags and the change counters that parallel recorders
// share. A device must be added before it is claimed or given a recorder.
class FakeRecorder : public Recorder {
 public:
  FakeRecorder(FakeSource& source, std::string serial, FakeDevice& device)
      : source_(source), serial_(std::move(serial)), device_(device) {}
  ~FakeRecorder() override { Close(); }

  const std::string& serial() const override { return serial_; }
  Status Open() override {
    Close();  // as the real session does
    if (Failing("open")) return Status::Failure(Cause::kOffline, "adb: device offline");
    source_.Opened();
    open_ = true;
    return Status::Ok();
  }
  Status Login(const std::string& password) override {
    {
      // Held for this block only: kept through the sleep below, it would make parallel logins take
      // turns instead of overlapping.
      std::lock_guard<std::mutex> lock(source_.mutex);
      source_.passwords.push_back(password);
    }
    // Long enough that parallel recorders overlap even on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Failing("login") || password != device_.password)
      return Status::Failure(Cause::kWrongPassword, "login refused");
    return Status::Ok();
  }
  Result<std::string> IdCode() override {
    if (Failing("id")) return Status::Failure(Cause::kNoReply, "no reply within 5 s");
    return device_.idCode;
  }
  Result<Record> ReadRecord() override {
    if (Failing("read")) return Status::Failure(Cause::kNoReply, "no reply within 5 s");
    std::lock_guard<std::mutex> lock(source_.mutex);
    ++device_.reads;
    if (device_.claimed) ++device_.claimedReads;
    return device_.record;
  }
  Status WriteRecord(const Record& record) override {
    if (Failing("write")) return Status::Failure(Cause::kConnectionClosed, "the connection closed without a reply");
    std::lock_guard<std::mutex> lock(source_.mutex);
    NoteChange();
    // Must come before the push_back: an empty writeOrder is what marks the first write of the
    // run. ClaimedNow takes no lock itself, since the mutex is already held here and cannot be
    // locked twice.
    if (source_.writeOrder.empty()) source_.claimedAtFirstWrite = source_.ClaimedNow();
    source_.writeOrder.push_back(serial_);
    device_.record = record;
    // The cut is by bytes and the write still reports success, so only reading the record back
    // shows it: with 3, the six UTF-8 bytes of "张三" become "张". A shorter name stays whole.
    if (device_.keepNameBytes > 0) {
      device_.record.user_name = record.user_name.substr(0, device_.keepNameBytes);
      device_.record.unit_name = record.unit_name.substr(0, device_.keepNameBytes);
    }
    ++device_.writes;
    return Status::Ok();
  }
  Result<std::string> SyncClock() override {
    if (Failing("clock")) return Status::Refused(500, "refused");
    std::lock_guard<std::mutex> lock(source_.mutex);
    NoteChange();
    ++device_.clockSyncs;
    return std::string("2026-01-31 17:26:11");
  }
  Status SwitchToUdisk() override {
    if (Failing("udisk")) return Status::Refused(500, "refused");
    std::lock_guard<std::mutex> lock(source_.mutex);
    NoteChange();
    device_.udisk = true;
    return Status::Ok();
  }
  Result<std::pair<int, int>> ReadResolution() override { return device_.resolution; }
  Result<int> ReadBattery() override { return device_.battery; }
  Result<std::string> Exchange(const std::string& message) override {
    {
      std::lock_guard<std::mutex> lock(source_.mutex);
      device_.sent.push_back(message);
    }
    return device_.reply;
  }
  void Close() override {
    // Open and the destructor both call Close, so a recorder that is not open must not lower the
    // source's count again.
    if (!open_) return;
    open_ = false;
    source_.Closed();
  }

 private:
  bool Failing(const char* step) const { return device_.failAt == step; }
  // Under the source's lock.
  void NoteChange() {
    if (!device_.claimed) ++device_.unclaimedChanges;
  }

  FakeSource& source_;
  std::string serial_;
  FakeDevice& device_;
  bool open_ = false;
};

// The claim of one device, held until destroyed.
class FakeClaim : public platform::FileLock {
 public:
  FakeClaim(FakeSource& source, FakeDevice& device) : source_(source), device_(device) {}
  ~FakeClaim() override {
    // Takes the source's lock, so a claim must not be destroyed by a thread that already holds it.
    std::lock_guard<std::mutex> lock(source_.mutex);
    device_.claimed = false;
  }

 private:
  FakeSource& source_;
  FakeDevice& device_;
};

class FakeClaims : public RecorderClaims {
 public:
  FakeClaims(FakeSource& source, ClaimWaitWatcher onWaiting) : source_(source), onWaiting_(std::move(onWaiting)) {}

  Result<RecorderClaim> Claim(const std::string& serial) override {
    FakeDevice& device = source_.Get(serial);
    {
      std::lock_guard<std::mutex> lock(source_.mutex);
      // Counts the asking, even when the claim is then refused; TryClaim counts only the claims it
      // grants.
      ++source_.claims;
      if (!device.claimedElsewhere) {
        device.claimed = true;
        return RecorderClaim(std::make_unique<FakeClaim>(source_, device));
      }
      source_.waits.push_back(serial);
    }
    // Called after the lock is released, so the watcher may itself call source methods that lock.
    if (onWaiting_) onWaiting_(serial, "velkorctl, pid 4242");
    return Status::Failure(Cause::kRecorderBusy, serial + " is being configured by another run (velkorctl, pid 4242)");
  }

  Result<RecorderClaim> TryClaim(const std::string& serial) override {
    FakeDevice& device = source_.Get(serial);
    std::lock_guard<std::mutex> lock(source_.mutex);
    if (device.claimedElsewhere || device.heldAtFirstTry) {
      // Cleared by the first refusal, so the next try succeeds unless claimedElsewhere is set.
      // Claim ignores this flag, as the holder is gone by then.
      device.heldAtFirstTry = false;
      return Status::Failure(Cause::kRecorderBusy, serial + " is held by another run (velkorctl, pid 4242)");
    }
    ++source_.claims;
    device.claimed = true;
    return RecorderClaim(std::make_unique<FakeClaim>(source_, device));
  }

 private:
  FakeSource& source_;
  ClaimWaitWatcher onWaiting_;
};

}  // namespace

std::unique_ptr<RecorderClaims> FakeSource::NewClaims(ClaimOptions options) {
  return std::make_unique<FakeClaims>(*this, std::move(options.onWaiting));
}

// Takes no lock, so the caller must hold it. The serials come in the order they were added,
// without removed ones.
std::vector<std::string> FakeSource::ClaimedNow() const {
  std::vector<std::string> claimed;
  for (const std::string& serial : order_) {
    if (devices_.at(serial).claimed) claimed.push_back(serial);
  }
  return claimed;
}

int FakeSource::claimsTaken() const {
  std::lock_guard<std::mutex> lock(mutex);
  return claims;
}

std::vector<std::string> FakeSource::waitsTold() const {
  std::lock_guard<std::mutex> lock(mutex);
  return waits;
}

FakeDevice& FakeSource::Add(const std::string& serial) {
  order_.push_back(serial);
  // A map keeps its elements in place, so the reference stays good as more devices are added.
  // Adding a removed serial again brings back the same device with its counters.
  return devices_[serial];
}

void FakeSource::Remove(const std::string& serial) { order_.erase(std::remove(order_.begin(), order_.end(), serial), order_.end()); }

Result<std::vector<ListedDevice>> FakeSource::ListAttached() {
  ++listings_;
  // Runs before the error and the list are looked at, so what it changes already shows in this
  // listing.
  if (beforeListing_) beforeListing_(listings_);
  if (listingError_) return *listingError_;
  std::vector<ListedDevice> attached;
  for (const std::string& serial : order_) attached.push_back({serial, devices_.at(serial).state, ""});
  return attached;
}

std::unique_ptr<Recorder> FakeSource::NewRecorder(const std::string& serial) {
  // Atomic because this count is raised without the mutex.
  ++recordersMade_;
  return std::make_unique<FakeRecorder>(*this, serial, devices_.at(serial));
}

void FakeSource::Opened() {
  std::lock_guard<std::mutex> lock(mutex);
  ++open_;
  // The peak stays when recorders close: two open, one closed and another opened still gives 2.
  mostAtOnce_ = std::max(mostAtOnce_, open_);
}

void FakeSource::Closed() {
  std::lock_guard<std::mutex> lock(mutex);
  --open_;
}

int FakeSource::openRecorders() const {
  std::lock_guard<std::mutex> lock(mutex);
  return open_;
}

int FakeSource::mostAtOnce() const {
  std::lock_guard<std::mutex> lock(mutex);
  return mostAtOnce_;
}

std::vector<std::string> FakeSource::passwordsSeen() const {
  std::lock_guard<std::mutex> lock(mutex);
  return passwords;
}

}  // namespace velkor::fleet::testing
