// SPDX-License-Identifier: Apache-2.0
// The core's per-recorder session: its adb sequence over the fake Env
// (launch forms and lines, the forwarded port, retries, how adb's end and
// words become the cause, removal after an error), what a failed exchange
// says, and sessions over real sockets against recorder-sim, two at once on
// two ports.
#include "core/recorder_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "fake_env.h"
#include "peer_socket.h"
#include "sim_process.h"
#include "test_env.h"

namespace velkor {
namespace {

using platform::LaunchOutcome;
using platform::testing::UnusedPort;
using testing::CouldNotStart;
using ::testing::ElementsAre;
using testing::FakeEnv;
using testing::FakeLaunch;
using testing::FakeLaunchReply;
using ::testing::HasSubstr;

const AdbPlace kAdb{"/opt/tools", "adb"};

// adb that ends as given, having printed output on its standard output.
FakeLaunchReply Prints(std::string output, LaunchOutcome outcome = LaunchOutcome::Exited(0)) {
  // The output is set on whatever outcome was passed in, so Prints("", LaunchOutcome::Exited(1))
  // is an adb that fails without a word.
  outcome.output = std::move(output);
  return testing::LaunchReply(std::move(outcome));
}

// adb that ends with the status, having said why on its standard error.
FakeLaunchReply Says(std::string errors, int status) {
  // The standard output stays empty, so the cause can come only from the status and the error
  // text.
  return testing::LaunchReply(LaunchOutcome::Exited(status, "", std::move(errors)));
}

TEST(RecorderSessionTest, OpensThroughAForwardOfItsOwnAndRemovesExactlyThatForward) {
  FakeEnv env;
  env.SetAcceptConnects(true);
  // The port adb picked for tcp:0, printed with a line end that the session has to leave out of
  // the number.
  env.QueueLaunch(Prints("35021\n"));  // forward tcp:0 tcp:9000
  {
    // The inner block ends the session before the launches are read: nothing calls Close here, so
    // the removal comes from the destructor.
    RecorderSession session(env, kAdb, "emulator-5554", FleetFeatures());
    ASSERT_TRUE(session.Open().ok());
    EXPECT_EQ(session.port(), 35021);
    EXPECT_THAT(env.ConnectPorts(), ElementsAre(35021));
  }
  EXPECT_THAT(env.LaunchLines(),
              ElementsAre("-s emulator-5554 forward tcp:0 tcp:9000", "-s emulator-5554 forward --remove tcp:35021"));
  // The removal is checked as well as the forward: both run the given adb, capture its output and
  // are bound by the same wait.
  for (const FakeLaunch& launch : env.Launches()) {
    EXPECT_EQ(launch.form, FakeLaunch::Form::kCapturing);
    EXPECT_EQ(launch.limit, kBridgeWait);
    EXPECT_EQ(launch.program.directory, "/opt/tools");
    EXPECT_EQ(launch.program.program, "adb");
  }
}

TEST(RecorderSessionTest, RepeatsEachCommandWhileTheRecorderIsNotReady) {
  FakeEnv env;
  env.SetAcceptConnects(true);
  // Replies are used in the order they are queued: two for the forward, then two for enabling the
  // service. The second of each pair succeeds, so each command has to run twice.
  env.QueueLaunch(Prints("", LaunchOutcome::Exited(1)));  // device offline
  env.QueueLaunch(Prints("40001"));
  env.QueueLaunch(Prints("", LaunchOutcome::Exited(1)));  // shell adbenable, still offline
  env.QueueLaunch(Prints(""));
  // The first connection is closed by the peer, which is what makes the login run the shell
  // command at all.
  env.QueueConnectClosedByPeer();
  // The length 2 is needed: built from the bare literal, the string would end at the leading NUL
  // and the answer would lose its prefix.
  env.QueueAnswer(std::string("\x00\x2c", 2) + R"({"errCode":200,"method":"Init_Device","msg":""})");
  RecorderSession session(env, kAdb, "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  EXPECT_EQ(session.port(), 40001);
  ASSERT_TRUE(session.Login("123456").ok());
  // No removal is among the lines yet, since the session is still open when they are read.
  EXPECT_THAT(env.LaunchLines(), ElementsAre("-s s1 forward tcp:0 tcp:9000", "-s s1 forward tcp:0 tcp:9000",
                                             "-s s1 shell adbenable", "-s s1 shell adbenable"));
  // The pause can be compared exactly because the launches are stamped by the fake's clock, which
  // real scheduling does not disturb.
  EXPECT_EQ(env.Launches()[1].at - env.Launches()[0].at, kDeviceRetryPause);
  EXPECT_EQ(env.Launches()[3].at - env.Launches()[2].at, kDeviceRetryPause);
}

// The recorder's service is enabled only when adb closes the connection
// to the forward, the sign that the service refused it; a service that
// answers costs no shell on the recorder.
TEST(RecorderSessionTest, EnablesTheServiceOnlyWhenAdbClosesTheForwardsConnection) {
  const std::string accepted = std::string("\x00\x2c", 2) + R"({"errCode":200,"method":"Init_Device","msg":""})";
  // Each row gives the replies for the login alone; the forward's reply and its removal are the
  // same in all rows and are handled in the loop.
  struct Case {
    const char* name;
    int closedConnects;                      // connects adb closes before an answer
    std::vector<FakeLaunchReply> launches;   // after the forward's
    Cause cause;                             // kOk: the login succeeds
    const char* error;
    std::vector<std::string> lines;          // after the forward's
    size_t connects;
  } cases[] = {
      {"the service answers", 0, {}, Cause::kOk, "", {}, 1},
      {"the service is enabled first", 1, {Prints("")}, Cause::kOk, "", {"-s s1 shell adbenable"}, 2},
      {"enabling fails",
       1,
       std::vector<FakeLaunchReply>(40, Says("error: device offline\n", 1)),
       Cause::kOffline,
       "preparing the recorder (shell adbenable) failed: adb ended with status 1: device offline",
       {},
       1},
      {"the service still refuses: enabled once, never twice",
       2,
       {Prints("")},
       Cause::kConnectionClosed,
       "login (Init_Device): ",
       {"-s s1 shell adbenable"},
       2},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    env.SetAcceptConnects(true);
    env.QueueLaunch(Prints("35021\n"));
    // These must follow the forward's reply, as the first reply in the queue goes to the first
    // launch.
    for (const FakeLaunchReply& reply : c.launches) env.QueueLaunch(reply);
    // The closed connections are queued ahead of the accepting answer, so with closedConnects 1
    // the first connect fails and the second gets the answer, and with 2 the login has used up its
    // tries before it.
    for (int i = 0; i < c.closedConnects; ++i) env.QueueConnectClosedByPeer();
    env.QueueAnswer(accepted);
    {
      RecorderSession session(env, kAdb, "s1", FleetFeatures());
      ASSERT_TRUE(session.Open().ok()) << c.name;
      Status login = session.Login("123456");
      EXPECT_EQ(login.cause(), c.cause) << c.name << ": " << login.ToString();
      EXPECT_THAT(login.message(), HasSubstr(c.error)) << c.name;
    }
    std::vector<std::string> lines = env.LaunchLines();
    // Has to stop the test here: with fewer than two lines the range taken below would start after
    // its own end.
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines.front(), "-s s1 forward tcp:0 tcp:9000") << c.name;
    EXPECT_EQ(lines.back(), "-s s1 forward --remove tcp:35021") << c.name;
    // Without the forward at the front and the removal at the back, what remains is what the login
    // launched.
    std::vector<std::string> between(lines.begin() + 1, lines.end() - 1);
    // How often the command is repeated is not fixed here, so the expected list takes its length
    // from the actual one and only the text of each line is compared. The branch is chosen by the
    // case's name, so renaming the row means changing this line too.
    if (std::string(c.name) == "enabling fails") {
      EXPECT_EQ(between, std::vector<std::string>(between.size(), "-s s1 shell adbenable")) << c.name;
    } else {
      EXPECT_EQ(between, c.lines) << c.name;
    }
    // Counts the connects and checks their port in one go. Where the service is enabled first, the
    // closed connection and the one after it make two; where enabling fails there is no second
    // try.
    EXPECT_EQ(env.ConnectPorts(), std::vector<uint16_t>(c.connects, 35021)) << c.name;
    EXPECT_EQ(env.LiveSockets(), 0) << c.name;
  }
}

TEST(RecorderSessionTest, OpenFailuresNameTheirCauseAndLeaveNoForward) {
  // The rows follow the steps of opening: starting adb, how it ended and what it said, reading the
  // port, then connecting. Error text that adb explains takes precedence over the general
  // kForwardFailed, which is left for a bare status 1 or output without a port. The hanging adb
  // takes 11 seconds against a wait of 10. The two rows with 40 replies keep the same failure
  // ready for repeated tries.
  struct Case {
    const char* name;
    std::vector<FakeLaunchReply> launches;
    bool connects;
    Cause cause;
    const char* error;
    bool removes;  // a forward was made, so it is removed again
  } cases[] = {
      {"adb missing",
       {CouldNotStart("/opt/tools/adb: No such file or directory")},
       true,
       Cause::kAdbMissing,
       "adb could not be started: /opt/tools/adb: No such file or directory",
       false},
      {"adb names the recorder unauthorized on its standard error",
       std::vector<FakeLaunchReply>(40, Says("error: device unauthorized.\n", 1)), true, Cause::kUnauthorized,
       "adb ended with status 1: device unauthorized.", false},
      {"adb names several devices",
       std::vector<FakeLaunchReply>(40, Says("adb: error: more than one device/emulator\n", 1)), true,
       Cause::kSeveralDevices, "adb ended with status 1: more than one device/emulator", false},
      {"adb crashes",
       {Prints("", LaunchOutcome::Signalled("SIGSEGV"))},
       true,
       Cause::kAdbCrashed,
       "forwarding a local port failed: adb was killed by SIGSEGV",
       false},
      {"adb hangs",
       {testing::LaunchReply(LaunchOutcome::Exited(0), std::chrono::seconds(11))},
       true,
       Cause::kTimedOut,
       "adb did not end within 10 s",
       false},
      {"forward fails", {}, true, Cause::kForwardFailed, "forwarding a local port failed: adb ended with status 1",
       false},
      {"forward prints no port", {Prints("\n")}, true, Cause::kForwardFailed, "printed no port", false},
      {"forward prints a word",
       {Prints("error\n")},
       true,
       Cause::kForwardFailed,
       "printed no port: \"error\"",
       false},
      {"connect refused",
       {Prints("35021\n")},
       false,
       Cause::kConnectionRefused,
       "connecting to 127.0.0.1:35021 failed",
       true},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    env.SetAcceptConnects(c.connects);
    for (const FakeLaunchReply& reply : c.launches) env.QueueLaunch(reply);
    // "forward fails": every launch exits with 1.
    if (std::string(c.name) == "forward fails") {
      env.SetLaunchHandler([](const FakeLaunch&) { return Prints("", LaunchOutcome::Exited(1)); });
    }
    {
      // Ended before the launches are read, so a removal made by the destructor is counted too.
      RecorderSession session(env, kAdb, "s1", FleetFeatures());
      auto opened = session.Open();
      EXPECT_EQ(opened.cause(), c.cause) << c.name << ": " << opened.ToString();
      EXPECT_THAT(opened.message(), HasSubstr(c.error)) << c.name;
    }
    auto lines = env.LaunchLines();
    // Compares in both directions: a forward that was made must be removed last, and where no port
    // was learned no removal may appear. Only the refused connect has a port to give back.
    EXPECT_EQ(!lines.empty() && lines.back() == "-s s1 forward --remove tcp:35021", c.removes) << c.name;
    EXPECT_EQ(env.LiveSockets(), 0) << c.name;
  }
}

TEST(RecorderSessionTest, AFailedOperationNamesItsMethodAndTheSessionStillRemovesItsForward) {
  FakeEnv env;
  env.SetAcceptConnects(true);
  env.QueueLaunch(Prints("35021\n"));
  RecorderSession session(env, kAdb, "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  std::string refusal = R"({"errCode":401,"method":"Init_Device","msg":"wrong password"})";
  // The explicit length keeps the leading NUL, which would otherwise end the string at once.
  env.QueueAnswer(std::string("\x00\x44", 2) + refusal);
  Status login = session.Login("bad");
  // The code 401 picks the cause, and is also kept as a number next to the recorder's own words in
  // the message.
  EXPECT_EQ(login.cause(), Cause::kWrongPassword);
  EXPECT_EQ(login.recorderCode(), 401);
  EXPECT_EQ(login.message(), "login (Init_Device): refused by the recorder (errCode 401: wrong password)");
  // A text that is not UTF-8 is refused before anything is sent, and named
  // as the cause rather than the refusal before it.
  Record record;
  record.serial = "ZFY0001";
  // The first byte opens a two-byte UTF-8 sequence, but the second is not a continuation byte (80
  // to BF), so the pair is invalid.
  record.user_name = "\xD5\xC5";  // code page 936 bytes
  Status write = session.WriteRecord(record);
  EXPECT_EQ(write.cause(), Cause::kNotUtf8);
  EXPECT_EQ(write.message(), "WriteZFYInfo: a text of the request is not valid UTF-8: nothing was sent");
  // So is a text longer than its field: it is never cut short in silence.
  record.user_name = std::string(kUserNameLimit + 1, 'x');
  write = session.WriteRecord(record);
  EXPECT_EQ(write.cause(), Cause::kInvalidArgument);
  EXPECT_EQ(write.message(), "WriteZFYInfo: user_name is 33 bytes; the record holds at most 32");
  // Covers both refused writes: neither left a request behind, so the recorder never saw a part of
  // the record.
  EXPECT_THAT(env.Requests(), ::testing::Not(::testing::Contains(HasSubstr("WriteZFYInfo"))));
  // Closed only now, because the refusals above must not depend on the state of the connection.
  env.ClosePeer();
  Result<int> battery = session.ReadBattery();
  EXPECT_EQ(battery.status(), Status::Failure(Cause::kConnectionClosed,
                                              "ReadDeviceBatteryDumpEnergy: no reply: the peer closed the connection"));
  // The second call must not run adb again. The lines are read while the session still exists, so
  // the one removal in them comes from Close and not from the destructor.
  session.Close();
  session.Close();
  EXPECT_THAT(env.LaunchLines(),
              ElementsAre("-s s1 forward tcp:0 tcp:9000", "-s s1 forward --remove tcp:35021"));
}

// An exchange that fails says how: nothing came within the wait, the peer
// closed, or it never went out because the peer stopped reading; the same
// for an operation and for the bytes passed through as they are.
TEST(RecorderSessionTest, AFailedExchangeSaysWhetherThePeerClosedWasSilentOrDidNotRead) {
  // One peer behaviour with the two statuses it leads to. Cause and reason agree between them, but
  // the operation's message starts with its method's name, which raw bytes do not have.
  struct Case {
    const char* name;
    std::function<void(FakeEnv&)> peer;
    Status operation;
    Status passedThrough;
  };
  const Case cases[] = {
      {"silent", [](FakeEnv&) {}, Status::Failure(Cause::kNoReply, "GetIDCode: no reply within 5 s"),
       Status::Failure(Cause::kNoReply, "no reply: nothing came within 5000 ms")},
      {"closed", [](FakeEnv& env) { env.ClosePeer(); },
       Status::Failure(Cause::kConnectionClosed, "GetIDCode: no reply: the peer closed the connection"),
       Status::Failure(Cause::kConnectionClosed, "no reply: the peer closed the connection")},
      {"not reading", [](FakeEnv& env) { env.SetWritable(false); },
       Status::Failure(Cause::kTimedOut, "GetIDCode: not sent: no room to send within 5000 ms: the peer does not read"),
       Status::Failure(Cause::kTimedOut, "not sent: no room to send within 5000 ms: the peer does not read")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.SetAcceptConnects(true);
    env.QueueLaunch(Prints("35021\n"));
    RecorderSession session(env, kAdb, "s1", FleetFeatures());
    ASSERT_TRUE(session.Open().ok());
    // Applied only after Open has succeeded, so the failure falls on the exchange and not on the
    // connect.
    c.peer(env);
    EXPECT_EQ(session.IdCode().status(), c.operation);
    // Runs on the same session right after the failed operation, so that failure must not change
    // what the next exchange reports.
    EXPECT_EQ(session.Exchange("{\"method\":\"GetIDCode\"}\n").status(), c.passedThrough);
  }
}

TEST(RecorderSessionTest, AnEmptyMessageIsNotPassedThrough) {
  FakeEnv env;
  env.SetAcceptConnects(true);
  env.QueueLaunch(Prints("35021\n"));
  RecorderSession session(env, kAdb, "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  // An answer stands ready, so an empty message that did go out would get a reply and the call
  // would not fail by accident.
  env.QueueAnswer(std::string("\x00\x0f", 2) + R"({"errCode":200})");
  EXPECT_EQ(session.Exchange("").status(), Status::Failure(Cause::kInvalidArgument, "not sent: the message is empty"));
  EXPECT_TRUE(env.Requests().empty());
  // No time passed on the fake's clock, so the message was refused without a wait for a reply.
  EXPECT_EQ(env.Elapsed(), std::chrono::milliseconds(0));
}

// What a watcher is told, in order, with the launches interleaved as the
// session made them.
class RecordingWatcher : public ForwardWatcher {
 public:
  // Holds the Env by reference, so the Env has to outlive the watcher.
  RecordingWatcher(FakeEnv& env, bool allows) : env_(env), allows_(allows) {}
  // The note is taken before the answer is given, so the question is on record even when the
  // answer stops the forward.
  bool WillForward(const std::string& serial) override {
    Note("will forward " + serial);
    return allows_;
  }
  // Called also when adb failed, then without a port, which is noted as none. So every permitted
  // forward is answered by one such call in these cases.
  void Forwarded(const std::string& serial, std::optional<std::uint16_t> port) override {
    Note("forwarded " + serial + " " + (port ? std::to_string(*port) : "none"));
  }
  void Removed(std::uint16_t port) override { Note("removed " + std::to_string(port)); }
  std::vector<std::string> events;

 private:
  // First moves the launches made since the last event into the list, then adds the event.
  // Forgetting them afterwards keeps a launch from being listed twice. This turns two separate
  // records into one sequence, such as the question, the forward's line, then the port.
  void Note(const std::string& event) {
    for (const std::string& line : env_.LaunchLines()) events.push_back(line);
    env_.ForgetLaunches();
    events.push_back(event);
  }
  FakeEnv& env_;
  bool allows_;
};

// The port is known to the watcher before the connect, so a signal during
// the connect still removes the forward; a refused forward is never made.
TEST(RecorderSessionTest, TellsItsWatcherOfEachForwardAsSoonAsAdbHasMadeIt) {
  struct Case {
    const char* name;
    bool allows;
    std::vector<FakeLaunchReply> launches;
    std::vector<std::string> events;
  } cases[] = {
      {"made, then a refused connect",
       true,
       {Prints("35021\n")},
       {"will forward s1", "-s s1 forward tcp:0 tcp:9000", "forwarded s1 35021",
        "-s s1 forward --remove tcp:35021", "removed 35021"}},
      {"adb failed",
       true,
       {CouldNotStart()},
       {"will forward s1", "-s s1 forward tcp:0 tcp:9000", "forwarded s1 none"}},
      {"the run is ending", false, {}, {"will forward s1"}},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    // Connects are refused in each row, so Open fails throughout and the rows differ only in how
    // far it got.
    env.SetAcceptConnects(false);
    for (const FakeLaunchReply& reply : c.launches) env.QueueLaunch(reply);
    // Declared outside the session's block: the session reports the removal while it is being
    // ended, and the watcher must still exist then.
    RecordingWatcher watcher(env, c.allows);
    {
      RecorderSession session(env, kAdb, "s1", FleetFeatures());
      session.SetForwardWatcher(&watcher);
      EXPECT_FALSE(session.Open().ok()) << c.name;
      // Only the first row, with five events, gets as far as a connect; the other two have three
      // and one.
      EXPECT_EQ(env.ConnectPorts().size(), c.events.size() > 3 ? 1u : 0u) << c.name;
    }
    // Picks up launches that no later event collected, so an adb run the watcher was not told
    // about shows up as an extra line.
    for (const std::string& line : env.LaunchLines()) watcher.events.push_back(line);
    EXPECT_EQ(watcher.events, c.events) << c.name;
  }
}

// The real platform, except that "adb" answers the forward with the port a
// recorder-sim listens on (it is its own adb here), and is recorded.
class SimAdbEnv : public platform::EnvWrapper {
 public:
  explicit SimAdbEnv(std::uint16_t simPort) : EnvWrapper(platform::DefaultEnv()), simPort_(simPort) {}
  // Starts no process and ignores the time limit: it notes the line and answers at once with
  // status 0.
  Result<LaunchOutcome> RunProgramCapturingOutput(const platform::Program& program,
                                                  std::chrono::milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(program.argumentLine);
    // Tells the forward from its removal by the port: the request asks for tcp:0, while a removal
    // names a real port, which never starts with 0.
    bool forward = program.argumentLine.find("tcp:0") != std::string::npos;
    return LaunchOutcome::Exited(0, forward ? std::to_string(simPort_) + "\n" : "");
  }
  // Returns a copy made under the lock, so the caller can look through it without holding the
  // mutex.
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::uint16_t simPort_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Two recorders at once, each on its own port, operations interleaved on
// two threads: every reply reaches its own session.
TEST(RecorderSessionTest, TwoSessionsOnTwoPortsAtOnceAgainstRecorderSim) {
  testing::TempDir dir;
  std::uint16_t ports[2] = {UnusedPort(), UnusedPort()};
  std::vector<std::unique_ptr<testing::SimProcess>> sims;
  std::vector<std::unique_ptr<SimAdbEnv>> envs;
  for (int i = 0; i < 2; ++i) {
    std::string state = dir.File("s" + std::to_string(i));
    // Gives each simulator values of its own, ID-0 with battery 10 and ID-1 with 11, so a reply
    // that reached the wrong session would be noticed. The file is written before the simulator
    // that is given its path starts.
    testing::WriteFile(state,
                       "{\"id_code\":\"ID-" + std::to_string(i) + "\",\"battery\":" + std::to_string(10 + i) + "}");
    sims.push_back(std::make_unique<testing::SimProcess>(
        std::vector<std::string>{"--port", std::to_string(ports[i]), "--state", state}));
    envs.push_back(std::make_unique<SimAdbEnv>(ports[i]));
  }
  // One element per thread, so no lock is needed; the main thread reads them only after both
  // joins.
  std::string failures[2];
  auto work = [&](int i) {
    RecorderSession session(*envs[i], kAdb, "s" + std::to_string(i), FleetFeatures());
    // Returning here still ends the session, so its forward is removed on this path as well.
    if (!session.Open().ok() || !session.Login("123456").ok()) {
      failures[i] = "open or login";
      return;
    }
    for (int round = 0; round < 20; ++round) {
      // The name differs by session and by round, so reading back a record of the other recorder,
      // or one left from an earlier round, does not match.
      std::string name = "用户" + std::to_string(i) + "-" + std::to_string(round);
      Record record{"R" + std::to_string(i), "00000" + std::to_string(i), name, "1", "单位"};
      if (!session.WriteRecord(record).ok()) failures[i] += "write ";
      auto id = session.IdCode();
      auto read = session.ReadRecord();
      auto battery = session.ReadBattery();
      if (!id.ok() || id.value() != "ID-" + std::to_string(i)) failures[i] += "id ";
      if (!read.ok() || read->user_name != name || read->serial != "R" + std::to_string(i)) {
        failures[i] += "record ";
      }
      if (!battery.ok() || battery.value() != 10 + i) failures[i] += "battery ";
    }
  };
  // The threads use the test's locals by reference, so both must be joined before any of these
  // goes out of scope.
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
  for (int i = 0; i < 2; ++i) {
    // Each session ended with its thread's work, so the last line of each Env is the removal of
    // that session's own port.
    EXPECT_EQ(envs[i]->lines().back(),
              "-s s" + std::to_string(i) + " forward --remove tcp:" + std::to_string(ports[i]));
  }
}

TEST(RecorderSessionTest, ALostRecorderFailsWithTheOperationNamed) {
  std::uint16_t port = UnusedPort();
  auto sim = std::make_unique<testing::SimProcess>(std::vector<std::string>{"--port", std::to_string(port)});
  // The Env answers with the port of a simulator that is already running, so Open and Login go
  // over a real connection before it is lost.
  SimAdbEnv env(port);
  RecorderSession session(env, kAdb, "s1", FleetFeatures());
  ASSERT_TRUE(session.Open().ok());
  ASSERT_TRUE(session.Login("123456").ok());
  // Ends the simulator while the session is logged in, so the next operation is the first to meet
  // the lost connection.
  sim.reset();
  auto written = session.WriteRecord({"R1", "1", "n", "2", "u"});
  // The cause is compared exactly, but of the message only the method's name, as the rest depends
  // on where in the exchange the loss is noticed.
  EXPECT_EQ(written.cause(), Cause::kConnectionClosed) << written.ToString();
  EXPECT_THAT(written.message(), HasSubstr("WriteZFYInfo: "));
}

}  // namespace
}  // namespace velkor
