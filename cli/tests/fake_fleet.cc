/*
 * Plays recorders in memory: the fleet hands out sessions that read and change a recorder's fields
 * directly, and the steps that can fail first compare their name with the recorder's failAt.
 * Sessions may run on parallel threads, so they take the fleet's mutex to change the session
 * counts, the password list and the record. A session counts as open from a successful Open until
 * Close, which is how the fleet learns the most that were open at once. No step checks that Open
 * or Login came before it.
 */
#include "fake_fleet.h"

#include <chrono>
#include <thread>

namespace velkorctl::testing {
namespace {

class FakeSession : public RecorderSession {
 public:
  FakeSession(FakeFleet& fleet, FakeRecorder& recorder) : fleet_(fleet), recorder_(recorder) {}
  // A session dropped without Close still leaves the count; after an explicit Close this one finds
  // open_ false and does nothing.
  ~FakeSession() override { Close(); }

  Status Open() override {
    if (Failing("open")) return Status::Failed("adb: device offline");
    std::lock_guard<std::mutex> lock(fleet_.mutex);
    fleet_.Opened();
    open_ = true;
    return Status::Ok();
  }
  Status Login(const std::string& password) override {
    {
      // The password is noted before it is judged, so refused ones are seen too. The lock ends
      // before the sleep, or other sessions could not open meanwhile and none would overlap.
      std::lock_guard<std::mutex> lock(fleet_.mutex);
      fleet_.passwords.push_back(password);
    }
    // Long enough that parallel sessions overlap even on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Failing("login") || password != recorder_.password) return Status::Failed("login refused");
    return Status::Ok();
  }
  Outcome<std::string> IdCode() override {
    if (Failing("id")) return Status::Failed("no reply within 5 s");
    return recorder_.idCode;
  }
  Outcome<Record> ReadRecord() override {
    if (Failing("read")) return Status::Failed("no reply within 5 s");
    std::lock_guard<std::mutex> lock(fleet_.mutex);
    return recorder_.record;
  }
  Status WriteRecord(const Record& record) override {
    if (Failing("write")) return Status::Failed("the connection closed without a reply");
    std::lock_guard<std::mutex> lock(fleet_.mutex);
    recorder_.record = record;
    // Counts bytes, not characters: a limit of 3 keeps 张 of 张三, which has six bytes in UTF-8. The
    // write still succeeds, so a caller learns of the cut by reading back.
    if (recorder_.keepNameBytes > 0) {
      recorder_.record.user_name = record.user_name.substr(0, recorder_.keepNameBytes);
      recorder_.record.unit_name = record.unit_name.substr(0, recorder_.keepNameBytes);
    }
    ++recorder_.writes;
    return Status::Ok();
  }
  Status SyncClock() override {
    if (Failing("clock")) return Status::Failed("refused");
    ++recorder_.clockSyncs;
    return Status::Ok();
  }
  Status SwitchToUdisk() override {
    if (Failing("udisk")) return Status::Failed("refused");
    recorder_.udisk = true;
    return Status::Ok();
  }
  Outcome<Resolution> ReadResolution() override { return recorder_.resolution; }
  Outcome<int> ReadBattery() override { return recorder_.battery; }
  Outcome<std::string> Exchange(const std::string& message) override {
    recorder_.sent.push_back(message);
    if (Failing("send")) return std::string("{\"errCode\":400}");
    return std::string("{\"errCode\":200,\"method\":\"GetIDCode\"}");
  }
  void Close() override {
    if (!open_) return;
    open_ = false;
    std::lock_guard<std::mutex> lock(fleet_.mutex);
    fleet_.Closed();
  }

 private:
  bool Failing(const char* step) const { return recorder_.failAt == step; }

  FakeFleet& fleet_;
  FakeRecorder& recorder_;
  bool open_ = false;
};

}  // namespace

FakeRecorder& FakeFleet::Add(const std::string& serial) {
  order_.push_back(serial);
  // A map keeps its elements in place, so this reference stays good after later Adds.
  return recorders_[serial];
}

Outcome<std::vector<AttachedRecorder>> FakeFleet::ListAttached() {
  if (!listingError_.empty()) return Status::Failed(listingError_);
  std::vector<AttachedRecorder> attached;
  for (const std::string& serial : order_) attached.push_back({serial, recorders_.at(serial).state});
  return attached;
}

std::unique_ptr<RecorderSession> FakeFleet::NewSession(const std::string& serial) {
  ++sessionsMade_;
  return std::make_unique<FakeSession>(*this, recorders_.at(serial));
}

void FakeFleet::Opened() {
  ++openSessions_;
  mostAtOnce_ = std::max(mostAtOnce_, openSessions_);
}

void FakeFleet::Closed() { --openSessions_; }

std::vector<std::string> FakeFleet::passwordsSeen() const { return passwords; }

}  // namespace velkorctl::testing
