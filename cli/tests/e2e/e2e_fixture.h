// SPDX-License-Identifier: Apache-2.0
// What velkorctl's end-to-end suites share: eight recorder-sim processes as
// adb devices of Debian's real adb, on a server port of each test's own,
// and the real velkorctl run against them with its own audit database and
// its own runtime folder (claims and forward notes), so that no two suites
// meet in either.
#ifndef VELKORCTL_TESTS_E2E_E2E_FIXTURE_H_
#define VELKORCTL_TESTS_E2E_E2E_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adb_server.h"
#include "child_process.h"
#include "fleet/audit_log.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkorctl::e2e {

using velkor::fleet::AuditLog;
using velkor::fleet::AuditRow;
using velkor::testing::AdbServer;
using velkor::testing::ReadFile;
using velkor::testing::ScopedEnv;
using velkor::testing::SimProcess;
using velkor::testing::TempDir;
using velkor::testing::WriteFile;

constexpr char kPassword[] = "731946";
constexpr int kRecorders = 8;

inline Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

inline std::vector<Json::Value> JsonLines(const std::string& text) {
  std::vector<Json::Value> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(ParseJson(line));
  return lines;
}

// One simulated recorder as adb device emulator-(port-1), with a state file
// of its own: its own ID code, record serial and battery level.
class Recorder {
 public:
  Recorder(const TempDir& dir, int index, std::vector<std::string> misbehaviour = {})
      : index_(index),
        adbPort_(5555 + 2 * index),
        state_(dir.File("rec" + std::to_string(index) + ".json")),
        stats_(dir.File("rec" + std::to_string(index) + ".stats.json")) {
    Json::Value state(Json::objectValue);
    state["password"] = kPassword;
    state["id_code"] = "ZFY-E2E-" + std::to_string(index);
    state["battery"] = 50 + index;
    Json::Value record(Json::objectValue);
    record["serial"] = "R00000" + std::to_string(index);
    record["user_no"] = "000000";
    record["user_name"] = "old";
    record["unit_no"] = "0";
    record["unit_name"] = "old";
    state["record"] = record;
    WriteFile(state_, state.toStyledString());
    std::vector<std::string> options{"--port",  "0",     "--adb-port", std::to_string(adbPort_),
                                     "--state", state_, "--stats",    stats_};
    options.insert(options.end(), misbehaviour.begin(), misbehaviour.end());
    process_ = std::make_unique<SimProcess>(options);
  }
  std::string serial() const { return "emulator-" + std::to_string(adbPort_ - 1); }
  std::string recordSerial() const { return "R00000" + std::to_string(index_); }
  Json::Value State() const { return ParseJson(ReadFile(state_)); }
  // How often the recorder was asked for method.
  int TimesAsked(const std::string& method) const {
    return ParseJson(ReadFile(stats_))["methods"][method].asInt();
  }
  void Stop() { process_.reset(); }

 private:
  int index_;
  int adbPort_;
  std::string state_;
  std::string stats_;
  std::unique_ptr<SimProcess> process_;
};

struct Result {
  std::optional<int> status;
  std::string out;
  std::string err;
};

class VelkorctlEndToEnd : public ::testing::Test {
 protected:
  // Each test its own adb server port, killed at the end by AdbServer.
  explicit VelkorctlEndToEnd(int serverPort) : adb_(serverPort) {}

  void StartRecorders(const std::function<std::vector<std::string>(int)>& misbehaviour = nullptr) {
    for (int i = 0; i < kRecorders; ++i) {
      recorders_.push_back(
          std::make_unique<Recorder>(dir_, i, misbehaviour ? misbehaviour(i) : std::vector<std::string>{}));
    }
    for (auto& recorder : recorders_) ASSERT_TRUE(adb_.WaitForDevice(recorder->serial())) << recorder->serial();
  }

  std::unique_ptr<velkorctl::testing::ChildProcess> Start(std::vector<std::string> arguments) {
    std::vector<std::string> argv{VELKORCTL_PATH, "--adb", "/usr/bin/adb", "--audit", audit()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<velkorctl::testing::ChildProcess>(argv, dir_.File("out"), dir_.File("err"));
  }

  // Each run's output in files of its own name ("out", "err" by default).
  std::unique_ptr<velkorctl::testing::ChildProcess> Start(std::vector<std::string> arguments, const std::string& name) {
    std::vector<std::string> argv{VELKORCTL_PATH, "--adb", "/usr/bin/adb", "--audit", audit()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<velkorctl::testing::ChildProcess>(argv, dir_.File(name + ".out"), dir_.File(name + ".err"));
  }

  Result Run(std::vector<std::string> arguments) {
    auto child = Start(std::move(arguments));
    Result result;
    result.status = child->Wait(std::chrono::seconds(120));
    result.out = ReadFile(dir_.File("out"));
    result.err = ReadFile(dir_.File("err"));
    return result;
  }

  // The forwards adb holds, one line each ("" for none).
  std::string Forwards() const {
    std::istringstream list(adb_.Adb({"forward", "--list"}).output);
    std::string line, forwards;
    while (std::getline(list, line)) {
      if (line.find("tcp:") != std::string::npos) forwards += line + "\n";
    }
    return forwards;
  }

  // Waits (at most 30 s) until every recorder has been asked for method:
  // a run is then in the middle of its work on each of them.
  bool AllAsked(const std::string& method) const {
    return velkor::testing::Eventually(
        [&] {
          return std::all_of(recorders_.begin(), recorders_.end(),
                             [&](const auto& recorder) { return recorder->TimesAsked(method) > 0; });
        },
        std::chrono::seconds(30));
  }

  // Waits (at most 30 s) until adb holds a forward for every recorder.
  bool AllForwarded() const {
    return velkor::testing::Eventually(
        [this] {
          std::string list = Forwards();
          return std::count(list.begin(), list.end(), '\n') == kRecorders;
        },
        std::chrono::seconds(30));
  }

  std::vector<AuditRow> History() {
    auto log = AuditLog::Open(audit(), "test");
    return log.value().History(std::nullopt).value();
  }

  std::string audit() const { return dir_.File("audit.db"); }

  TempDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
  ScopedEnv password_{"VELKOR_PASSWORD", kPassword};
  AdbServer adb_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

}  // namespace velkorctl::e2e

#endif  // VELKORCTL_TESTS_E2E_E2E_FIXTURE_H_
