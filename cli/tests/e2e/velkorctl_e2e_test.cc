// SPDX-License-Identifier: Apache-2.0
// velkorctl end to end: the real program, Debian's real adb with a server of
// each test's own, and eight recorder-sim processes as adb devices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace velkorctl::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the real velkorctl through listing, reading, assigning, losing a recorder and being
// terminated, and judges each run by its exit status, its JSON lines and what it leaves behind. A
// test first starts its recorders, then either runs the program to its end or starts it and acts
// while it works. Results are checked against sources outside the program's own report, such as
// the recorders' state files, the audit rows and adb's list of forwards. Each suite passes its own
// adb server port, and each test ends by requiring that no forward is left.
class DevicesAndInfo : public VelkorctlEndToEnd {
 protected:
  DevicesAndInfo() : VelkorctlEndToEnd(16301) {}
};

TEST_F(DevicesAndInfo, ListsAllEightAndReadsEachOne) {
  StartRecorders();
  Result devices = Run({"devices", "--json"});
  ASSERT_EQ(devices.status, 0) << devices.err;
  std::vector<std::string> listed;
  for (const Json::Value& line : JsonLines(devices.out)) {
    EXPECT_EQ(line["values"]["state"].asString(), "device");
    listed.push_back(line["serial"].asString());
  }
  for (auto& recorder : recorders_) EXPECT_THAT(listed, ::testing::Contains(recorder->serial()));

  Result info = Run({"info", "--all", "--json"});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  auto lines = JsonLines(info.out);
  // The loop below checks only the lines that exist, so without this count empty output would
  // pass.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kRecorders)) << info.out;
  for (const Json::Value& line : lines) {
    EXPECT_TRUE(line["ok"].asBool()) << line["error"].asString();
    auto found = std::find_if(recorders_.begin(), recorders_.end(),
                              [&](auto& r) { return r->serial() == line["serial"].asString(); });
    ASSERT_NE(found, recorders_.end());
    // Reports are matched by adb serial, not by their order. The index then gives the expected
    // values: emulator-5560 is index 3, so ZFY-E2E-3, R000003 and battery 53.
    int index = static_cast<int>(found - recorders_.begin());
    EXPECT_EQ(line["values"]["id_code"].asString(), "ZFY-E2E-" + std::to_string(index));
    EXPECT_EQ(line["values"]["record_serial"].asString(), (*found)->recordSerial());
    EXPECT_EQ(line["values"]["battery"].asInt(), 50 + index);
    EXPECT_EQ(line["values"]["width"].asInt(), 1920);
  }
  EXPECT_THAT(info.out + info.err, Not(HasSubstr(kPassword)));
  EXPECT_EQ(Forwards(), "") << "every forward is removed";
}

class Assign : public VelkorctlEndToEnd {
 protected:
  Assign() : VelkorctlEndToEnd(16302) {}

  // Rows are keyed by the record serial, not the adb serial. Index 3 gives
  // R000003,000103,警员3,310000000003,城东分局3; these differ from the values each recorder starts with,
  // so finding them later proves a write.
  std::string Roster() {
    std::string text = "serial,user_no,user_name,unit_no,unit_name\n";
    for (int i = 0; i < kRecorders; ++i) {
      text += "R00000" + std::to_string(i) + ",00010" + std::to_string(i) + ",警员" + std::to_string(i) +
              ",31000000000" + std::to_string(i) + ",城东分局" + std::to_string(i) + "\n";
    }
    WriteFile(dir_.File("roster.csv"), text);
    return dir_.File("roster.csv");
  }
};

// Whether any running process has the text in its argument list.
bool AnyArgumentListHolds(const std::string& text) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    // Process folders are named by their id, so other entries of /proc are skipped.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // A process may end while it is read (ESRCH): what was read counts.
    int fd = open((std::string("/proc/") + entry->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // The arguments are separated by null bytes. Appending by length keeps what follows the first
    // one, so every argument is searched.
    std::string arguments;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) arguments.append(buffer, static_cast<size_t>(got));
    close(fd);
    if (arguments.find(text) != std::string::npos) found = true;
  }
  closedir(proc);
  return found;
}

TEST_F(Assign, WritesEightRecordsEachToItsOwnRecorder) {
  StartRecorders();
  std::string roster = Roster();
  // Started rather than run to its end, because argument lists can be read only while the process
  // lives.
  auto child = Start({"assign", "--roster", roster, "--json"});
  bool passwordInArguments = false;
  // A zero limit makes this a poll. The loop tests whether there is a status, not its value, so
  // exit status 0 ends it too; the status is kept and can be asked for again below.
  while (!child->Wait(std::chrono::seconds(0))) {
    passwordInArguments = passwordInArguments || AnyArgumentListHolds(kPassword);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(passwordInArguments);
  std::string out = ReadFile(dir_.File("out"));
  ASSERT_EQ(child->Wait(std::chrono::seconds(0)), 0) << out << ReadFile(dir_.File("err"));
  auto lines = JsonLines(out);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kRecorders));
  for (const Json::Value& line : lines) EXPECT_TRUE(line["values"]["verified"].asBool()) << line["error"].asString();
  for (int i = 0; i < kRecorders; ++i) {
    // Read from the recorder's own state file, so a record sent to the wrong recorder shows even
    // if the program reports it verified.
    Json::Value record = recorders_[i]->State()["record"];
    EXPECT_EQ(record["serial"].asString(), "R00000" + std::to_string(i));
    EXPECT_EQ(record["user_name"].asString(), "警员" + std::to_string(i));
    EXPECT_EQ(record["unit_no"].asString(), "31000000000" + std::to_string(i));
  }
  auto rows = History();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.state == "done"; }), kRecorders);
  // SQLite may still hold recent rows in its write-ahead log, so both files are searched.
  std::string db = ReadFile(audit()) + ReadFile(audit() + "-wal");
  EXPECT_THAT(db, Not(HasSubstr(kPassword)));
  EXPECT_EQ(Forwards(), "");
}

class AssignWithOneStopped : public VelkorctlEndToEnd {
 protected:
  AssignWithOneStopped() : VelkorctlEndToEnd(16303) {}
};

TEST_F(AssignWithOneStopped, TheOtherSevenAreVerifiedAndTheStoppedOneFails) {
  // The last recorder holds its answer to the write, and is stopped while
  // it does.
  StartRecorders([](int i) {
    // Only index 7 is slowed, and only for this method, so its other answers and the other seven
    // recorders are not held up.
    return i == kRecorders - 1 ? std::vector<std::string>{"--reply-delay", "4000", "--only-method", "WriteZFYInfo"}
                               : std::vector<std::string>{};
  });
  std::string text = "serial,user_no,user_name,unit_no,unit_name\n";
  for (int i = 0; i < kRecorders; ++i) text += "R00000" + std::to_string(i) + ",1,n,2,u\n";
  WriteFile(dir_.File("roster.csv"), text);
  auto child = Start({"assign", "--roster", dir_.File("roster.csv"), "--json"});
  Recorder& stopped = *recorders_.back();
  // Stopping is held back until seven rows are done and this recorder's is started. Any earlier,
  // it could fail before the write, and the error would not name WriteZFYInfo.
  ASSERT_TRUE(velkor::testing::Eventually(
      [&] {
        auto rows = History();
        return std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.state == "done"; }) == kRecorders - 1 &&
               std::any_of(rows.begin(), rows.end(),
                           [&](auto& r) { return r.serial == stopped.serial() && r.state == "started"; });
      },
      std::chrono::seconds(30)));
  stopped.Stop();
  ASSERT_EQ(child->Wait(std::chrono::seconds(60)), 1) << ReadFile(dir_.File("err"));
  auto lines = JsonLines(ReadFile(dir_.File("out")));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kRecorders));
  for (const Json::Value& line : lines) {
    if (line["serial"].asString() == stopped.serial()) {
      EXPECT_FALSE(line["ok"].asBool());
      EXPECT_THAT(line["error"].asString(), HasSubstr("WriteZFYInfo"));
    } else {
      EXPECT_TRUE(line["values"]["verified"].asBool()) << line["error"].asString();
    }
  }
  auto rows = History();
  // A recorder can have several rows, so the search runs from the end to judge its last one.
  auto last = std::find_if(rows.rbegin(), rows.rend(), [&](auto& r) { return r.serial == stopped.serial(); });
  ASSERT_NE(last, rows.rend());
  EXPECT_EQ(last->state, "failed");
  EXPECT_EQ(Forwards(), "");
}

class Interrupted : public VelkorctlEndToEnd {
 protected:
  Interrupted() : VelkorctlEndToEnd(16304) {}
};

TEST_F(Interrupted, SigtermInTheMiddleLeavesNoForward) {
  StartRecorders([](int) { return std::vector<std::string>{"--reply-delay", "4000", "--only-method", "GetZFYInfo"}; });
  auto child = Start({"info", "--all"});
  // Without this wait the signal could come before any forward exists, and the empty list below
  // would prove nothing.
  ASSERT_TRUE(AllAsked("GetZFYInfo"));
  child->Signal(SIGTERM);
  // SIGTERM is 15, so 143 is expected, whether the program dies of the signal or exits with that
  // status itself.
  EXPECT_EQ(child->Wait(std::chrono::seconds(20)), 128 + SIGTERM) << ReadFile(dir_.File("err"));
  // Forwards belong to the adb server, which outlives the program, so they vanish only if they are
  // removed before it ends.
  EXPECT_EQ(Forwards(), "");
}

}  // namespace
}  // namespace velkorctl::e2e
