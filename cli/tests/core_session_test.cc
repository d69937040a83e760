// The core's per-recorder session: its adb sequence over a fake runner, and
// two sessions at once against two recorder-sim processes, each forwarded
// (here: pointed) to a port of its own.
#include "core/recorder_session.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "core/fleet_forward.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A port nothing listens on (taken from the system, then let go).
std::uint16_t FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the system pick the port; getsockname then reads the
  // pick back into the same struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Plays adb: records each argument line and answers from a script of
// results per command word ("shell", "forward", "--remove").
class FakeAdb {
 public:
  // The returned function keeps a pointer to this object, so a FakeAdb must outlive every session
  // given its runner. That includes the session's destructor, which may still run the command that
  // removes the forward.
  BridgeRunner Runner() {
    return [this](const std::string& line) {
      // One lock covers both the recorded lines and the script. Answer does not take it, so
      // scripts are set before a session starts running commands.
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
      // The removal is looked for first because its line, "forward --remove tcp:N", contains
      // "forward" as well.
      std::string key = line.find("--remove") != std::string::npos ? "--remove"
                        : line.find("forward") != std::string::npos ? "forward"
                                                                     : "shell";
      auto& queue = script_[key];
      // A command word with no script, or with an empty one, succeeds with exit code 0 and no
      // output, so tests script only what matters to them.
      if (queue.empty()) return BridgeRun{true, 0, ""};
      BridgeRun run = queue.front();
      // The last answer stays and is repeated for good: a script of 1, 1, 0 answers 1, 1, 0, 0 and
      // so on, while a single failure fails every retry.
      if (queue.size() > 1) queue.erase(queue.begin());
      return run;
    };
  }
  void Answer(const std::string& key, std::vector<BridgeRun> runs) { script_[key] = std::move(runs); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<BridgeRun>> script_;
  std::vector<std::string> lines_;
};

TEST(RecorderSessionTest, OpensWithAdbenableAndAForwardOfItsOwnAndRemovesExactlyThatForward) {
  testing::TempDir dir;
  std::uint16_t port = FreePort();
  testing::SimProcess sim({"--port", std::to_string(port)});
  FakeAdb adb;
  // adb prints the port it chose for tcp:0 followed by a newline, so the session has to read the
  // number out of that text.
  adb.Answer("forward", {{true, 0, std::to_string(port) + "\n"}});
  {
    RecorderSession session(adb.Runner(), "emulator-5554", FleetFeatures());
    ASSERT_TRUE(session.Open().ok());
    EXPECT_EQ(session.port(), port);
    EXPECT_TRUE(session.Login("123456").ok());
  }
  // The session's block has ended by now, so its destructor has added the removal. ElementsAre
  // allows no other line and no other order.
  EXPECT_THAT(adb.lines(), ElementsAre("-s emulator-5554 shell adbenable", "-s emulator-5554 forward tcp:0 tcp:9000",
                                       "-s emulator-5554 forward --remove tcp:" + std::to_string(port)));
}

TEST(RecorderSessionTest, RepeatsWhileTheRecorderIsNotReadyYet) {
  std::uint16_t port = FreePort();
  testing::SimProcess sim({"--port", std::to_string(port)});
  FakeAdb adb;
  // Three shell runs (two failing, one good) and two forward runs (one failing, one good) make the
  // five lines expected below. The session is still open at that point, so no removal is among
  // them.
  adb.Answer("shell", {{true, 1, ""}, {true, 1, ""}, {true, 0, ""}});
  adb.Answer("forward", {{true, 1, "adb: error: device offline\n"}, {true, 0, std::to_string(port) + "\n"}});
  RecorderSession session(adb.Runner(), "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  EXPECT_EQ(adb.lines().size(), 5u);
}

TEST(RecorderSessionTest, FailuresNameTheirCauseAndLeaveNoForward) {
  struct Case {
    const char* name;
    std::vector<BridgeRun> shell;
    std::vector<BridgeRun> forward;
    const char* error;
    bool removes;  // a forward was made, so it is removed again
  } cases[] = {
      {"adb missing", {{false, std::nullopt, ""}}, {}, "adb could not be started", false},
      {"adbenable fails", {{true, 1, "error: device 'x' not found\n"}}, {}, "shell adbenable", false},
      {"forward fails", {}, {{true, 1, "adb: error: device offline\n"}}, "forwarding a local port failed", false},
      {"forward prints no port", {}, {{true, 0, "\n"}}, "printed no port", false},
      {"nothing listens on the port", {}, {{true, 0, "1\n"}}, "connecting to 127.0.0.1:1 failed", true},
  };
  for (const Case& c : cases) {
    FakeAdb adb;
    adb.Answer("shell", c.shell);
    adb.Answer("forward", c.forward);
    {
      RecorderSession session(adb.Runner(), "s1", FleetFeatures());
      auto opened = session.Open();
      EXPECT_FALSE(opened.ok()) << c.name;
      EXPECT_THAT(opened.error, HasSubstr(c.error)) << c.name;
    }
    auto lines = adb.lines();
    // The comparison works both ways: it fails when a made forward is left behind, and when a
    // removal is the last command although no forward was made. There is a last line even if adb
    // cannot start, as the fake records before it answers.
    EXPECT_EQ(lines.back() == "-s s1 forward --remove tcp:1", c.removes) << c.name;
  }
}

TEST(RecorderSessionTest, ALostRecorderFailsWithTheOperationNamedAndItsForwardIsRemoved) {
  std::uint16_t port = FreePort();
  // Held by pointer so that the simulator can be stopped in mid-test while the session stays open.
  auto sim = std::make_unique<testing::SimProcess>(std::vector<std::string>{"--port", std::to_string(port)});
  FakeAdb adb;
  adb.Answer("forward", {{true, 0, std::to_string(port)}});
  RecorderSession session(adb.Runner(), "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  EXPECT_THAT(session.Login("wrong").error, HasSubstr("login (Init_Device): refused by the recorder (errCode 401"));
  // The refused password must leave the session usable: this second login goes over the same open
  // session.
  ASSERT_TRUE(session.Login("123456").ok());
  sim.reset();
  auto read = session.ReadRecord();
  EXPECT_FALSE(read.ok());
  EXPECT_THAT(read.error, HasSubstr("GetZFYInfo: "));
  session.Close();
  EXPECT_EQ(adb.lines().back(), "-s s1 forward --remove tcp:" + std::to_string(port));
  session.Close();
  // The three lines are adbenable, the forward and its one removal.
  EXPECT_EQ(adb.lines().size(), 3u) << "a second close removes nothing";
}

// Two recorders at once, each on its own port, operations interleaved on
// two threads: every reply reaches its own session.
TEST(RecorderSessionTest, TwoSessionsOnTwoPortsAtOnce) {
  testing::TempDir dir;
  std::uint16_t ports[2] = {FreePort(), FreePort()};
  std::vector<std::unique_ptr<testing::SimProcess>> sims;
  for (int i = 0; i < 2; ++i) {
    // The simulators start with different ids and batteries (ID-0 with 10, ID-1 with 11), so a
    // reply that reached the wrong session would show.
    testing::WriteFile(dir.File("s" + std::to_string(i)),
                       "{\"id_code\":\"ID-" + std::to_string(i) + "\",\"battery\":" + std::to_string(10 + i) + "}");
    sims.push_back(std::make_unique<testing::SimProcess>(
        std::vector<std::string>{"--port", std::to_string(ports[i]), "--state", dir.File("s" + std::to_string(i))}));
  }
  FakeAdb adbs[2];
  for (int i = 0; i < 2; ++i) adbs[i].Answer("forward", {{true, 0, std::to_string(ports[i])}});
  // Each thread writes only the string at its own index, and both are read after the joins, so no
  // lock is needed.
  std::string failures[2];
  auto work = [&](int i) {
    RecorderSession session(adbs[i].Runner(), "s" + std::to_string(i), FleetFeatures());
    if (!session.Open().ok() || !session.Login("123456").ok()) {
      failures[i] = "open or login";
      return;
    }
    for (int round = 0; round < 20; ++round) {
      // The name changes every round, for example "用户1-3" and then "用户1-4", so a reply left over
      // from an earlier round is caught as well.
      std::string name = "用户" + std::to_string(i) + "-" + std::to_string(round);
      RecordTexts record{"R" + std::to_string(i), "00000" + std::to_string(i), name, "1", "单位"};
      if (!session.WriteRecord(record).ok()) failures[i] += "write ";
      auto id = session.IdCode();
      auto read = session.ReadRecord();
      auto battery = session.ReadBattery();
      // The ok() test comes first because the value is dereferenced only when there is one.
      if (!id.ok() || *id.value != "ID-" + std::to_string(i)) failures[i] += "id ";
      if (!read.ok() || read.value->user_name != name) failures[i] += "record ";
      if (!battery.ok() || *battery.value != 10 + i) failures[i] += "battery ";
    }
  };
  // The threads copy the lambda, but the copies still refer to the simulators' ports, adbs and
  // failures above, so both must be joined before this scope ends.
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
}

}  // namespace
}  // namespace velkor
