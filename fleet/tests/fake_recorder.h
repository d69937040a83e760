// SPDX-License-Identifier: Apache-2.0
// Recorders held in memory, for the tests of the fleet and of velkorctl's
// runs: FakeRecorder is a velkor::Recorder over a FakeDevice that keeps its
// record, password and clock, can be told to fail at a step, and counts
// what was done to it; FakeSource lists the devices and hands out the
// recorders.
#ifndef VELKOR_FLEET_TESTS_FAKE_RECORDER_H_
#define VELKOR_FLEET_TESTS_FAKE_RECORDER_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fleet/recorder_source.h"

namespace velkor::fleet::testing {

struct FakeDevice {
  std::string state = "device";
  std::string password = "123456";
  std::string idCode = "ZFY-0001";
  Record record{"1234567", "000001", "测试用户", "310000000001", "模拟单位"};
  std::pair<int, int> resolution{1920, 1080};
  int battery = 87;
  // What the recorder answers to a raw message.
  std::string reply = "{\"errCode\":200,\"method\":\"GetIDCode\"}";
  // The step that fails: "open", "login", "id", "read", "write", "clock",
  // "udisk"; empty: none. Each fails with the cause the real session gives
  // for such a step.
  std::string failAt;
  // Keeps only this many bytes of each name field on a write (0: all), as
  // a recorder with a shorter field would.
  std::size_t keepNameBytes = 0;

  // Another program holds the recorder's claim for the whole run.
  bool claimedElsewhere = false;
  // Another program holds it when this run first tries to claim it without
  // waiting, and has let it go by the time the run waits for it.
  bool heldAtFirstTry = false;
  bool claimed = false;  // this run holds its claim now
  // Changes made while this run did not hold the claim: always 0.
  int unclaimedChanges = 0;

  int clockSyncs = 0;
  bool udisk = false;
  int writes = 0;
  int reads = 0;         // of the record
  int claimedReads = 0;  // of them, while this run held the claim
  std::vector<std::string> sent;  // raw messages
};

class FakeSource : public RecorderSource {
 public:
  FakeDevice& Add(const std::string& serial);
  FakeDevice& Get(const std::string& serial) { return devices_.at(serial); }
  // Undocks: adb lists it no more (its device stays for the test to read).
  void Remove(const std::string& serial);
  void FailListing(Status why) { listingError_ = std::move(why); }

  Result<std::vector<ListedDevice>> ListAttached() override;
  bool StartedAdbServer() const override { return startedServer_; }
  std::unique_ptr<Recorder> NewRecorder(const std::string& serial) override;
  // As if the first listing had started adb's server.
  void StartServerAtFirstListing() { startedServer_ = true; }
  // Called before each listing with its number (from 1), so that a test
  // docks, undocks or settles devices between listings.
  void BeforeEachListing(std::function<void(int)> change) { beforeListing_ = std::move(change); }
  int listings() const { return listings_; }
  void RemoveAllForwards() override {}
  int RemoveForwardsOfDeadRuns() override { return 0; }
  std::unique_ptr<RecorderClaims> NewClaims(ClaimOptions options) override;
  // The claims asked for, by serial, and the waits told.
  int claimsTaken() const;
  // The serials this run holds claims on now; under the lock.
  std::vector<std::string> ClaimedNow() const;
  std::vector<std::string> waitsTold() const;

  int recordersMade() const { return recordersMade_; }
  int openRecorders() const;
  int mostAtOnce() const;
  // Every password a recorder was given at login.
  std::vector<std::string> passwordsSeen() const;

  // For the recorders: locked around every change of a device or a count.
  mutable std::mutex mutex;
  void Opened();
  void Closed();
  std::vector<std::string> passwords;
  int claims = 0;
  std::vector<std::string> waits;
  std::vector<std::string> writeOrder;  // serials, as their records were written
  // The serials this run held claims on when the first record was written.
  std::vector<std::string> claimedAtFirstWrite;

 private:
  std::map<std::string, FakeDevice> devices_;
  std::vector<std::string> order_;
  std::optional<Status> listingError_;
  bool startedServer_ = false;
  std::function<void(int)> beforeListing_;
  int listings_ = 0;
  std::atomic<int> recordersMade_{0};
  int open_ = 0;
  int mostAtOnce_ = 0;
};

// Hands a run a source the test keeps, so the test reads it after the run.
class BorrowedSource : public RecorderSource {
 public:
  explicit BorrowedSource(RecorderSource& source) : source_(source) {}
  Result<std::vector<ListedDevice>> ListAttached() override { return source_.ListAttached(); }
  bool StartedAdbServer() const override { return source_.StartedAdbServer(); }
  std::unique_ptr<Recorder> NewRecorder(const std::string& serial) override { return source_.NewRecorder(serial); }
  void RemoveAllForwards() override { source_.RemoveAllForwards(); }
  int RemoveForwardsOfDeadRuns() override { return source_.RemoveForwardsOfDeadRuns(); }
  std::unique_ptr<RecorderClaims> NewClaims(ClaimOptions options) override {
    return source_.NewClaims(std::move(options));
  }

 private:
  RecorderSource& source_;
};

}  // namespace velkor::fleet::testing

#endif  // VELKOR_FLEET_TESTS_FAKE_RECORDER_H_
