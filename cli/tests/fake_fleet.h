// A fleet of recorders held in memory, for the tests of velkorctl's runs:
// each recorder keeps its record, password and clock, can be told to fail at
// a step, and counts what was done to it.
#ifndef VELKORCTL_TESTS_FAKE_FLEET_H_
#define VELKORCTL_TESTS_FAKE_FLEET_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recorder_link.h"

namespace velkorctl::testing {

struct FakeRecorder {
  std::string state = "device";
  std::string password = "123456";
  std::string idCode = "ZFY-0001";
  Record record{"1234567", "000001", "测试用户", "310000000001", "模拟单位"};
  Resolution resolution{1920, 1080};
  int battery = 87;
  // The step that fails: "open", "login", "read", "write", ...; empty: none.
  std::string failAt;
  // Keeps only this many bytes of each name field on a write (0: all), as
  // a recorder with a shorter field would.
  std::size_t keepNameBytes = 0;

  int clockSyncs = 0;
  bool udisk = false;
  int writes = 0;
  std::vector<std::string> sent;  // raw messages
};

class FakeFleet : public RecorderFleet {
 public:
  FakeRecorder& Add(const std::string& serial);
  FakeRecorder& Get(const std::string& serial) { return recorders_.at(serial); }
  void FailListing(std::string why) { listingError_ = std::move(why); }

  Outcome<std::vector<AttachedRecorder>> ListAttached() override;
  std::unique_ptr<RecorderSession> NewSession(const std::string& serial) override;
  void RemoveAllForwards() override {}

  int sessionsMade() const { return sessionsMade_; }
  int openSessions() const { return openSessions_; }
  int mostAtOnce() const { return mostAtOnce_; }
  // Every password a session was given at login.
  std::vector<std::string> passwordsSeen() const;

  // Locked by the sessions.
  std::mutex mutex;
  void Opened();
  void Closed();
  std::vector<std::string> passwords;

 private:
  std::map<std::string, FakeRecorder> recorders_;
  std::vector<std::string> order_;
  std::string listingError_;
  std::atomic<int> sessionsMade_{0};
  int openSessions_ = 0;
  int mostAtOnce_ = 0;
};

}  // namespace velkorctl::testing

#endif  // VELKORCTL_TESTS_FAKE_FLEET_H_
