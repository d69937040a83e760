// SPDX-License-Identifier: Apache-2.0
// A fresh library core for each test, the stand-in bridge tool's log and a
// simulator on 127.0.0.1:8888 that tests start with their own options.
#ifndef VELKOR_TESTS_LINK_FIXTURE_H_
#define VELKOR_TESTS_LINK_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/library.h"
#include "platform/env.h"
#include "sim_process.h"
#include "test_env.h"
#include "variant_name.h"

namespace velkor::testing {

constexpr char kSimPassword[] = "123456";

class LinkTest : public ::testing::Test {
 protected:
  LinkTest()
      : adbLog_(dir_.File("adb.log")),
        simLog_(dir_.File("sim.log")),
        stats_(dir_.File("stats.json")),
        logEnv_("FAKE_ADB_LOG", adbLog_) {
    ::unsetenv("FAKE_ADB_FORWARD_TRIGGER");
    ::unsetenv("FAKE_ADB_SLEEP_MS");
    ::unsetenv("VELKOR_EARLY_PASSWORD");
  }

  // Pass false for waitUntilListening when the simulator opens its port only later, as with a
  // listen trigger; waiting here would hold up the login that causes it.
  std::unique_ptr<SimProcess> StartSim(std::vector<std::string> extra = {}, bool waitUntilListening = true) {
    std::vector<std::string> options{"--port", "8888", "--log", simLog_, "--stats", stats_};
    if (std::find(extra.begin(), extra.end(), "--password") == extra.end()) {
      options.insert(options.end(), {"--password", kSimPassword});
    }
    options.insert(options.end(), extra.begin(), extra.end());
    return std::make_unique<SimProcess>(options, waitUntilListening);
  }

  static std::unique_ptr<Library> MakeLibrary(Variant variant = Variant::kStandard) {
    return std::make_unique<Library>(platform::DefaultEnv(), variant, "123456");
  }

  // The qualification is needed: inside the class the member hides the free function of the same
  // name.
  std::vector<std::string> AdbLines() const { return testing::AdbLines(adbLog_); }
  std::vector<std::string> Requests() const { return RequestsIn(ReadFile(simLog_)); }
  int Heartbeats() const { return HeartbeatCount(stats_); }
  void ForgetAdbCalls() const { std::remove(adbLog_.c_str()); }

  // Declared first because the paths below are built from it.
  TempDir dir_;
  const std::string adbLog_;
  const std::string simLog_;
  const std::string stats_;
  ScopedEnv logEnv_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_LINK_FIXTURE_H_
