// SPDX-License-Identifier: Apache-2.0
// The adb server's protocol as a fleet session speaks it: the requests'
// bytes, the answers of a scripted server on a real loopback socket (the
// port, a stream, a refusal with and without its reason, a broken answer,
// silence, no server at all) and the cause each failure names, and a
// session that opens, works and closes on a stream through the server, or
// through a forward of the program while no server listens. The same on
// POSIX and on Windows (under wine).
#include "core/adb_server_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/recorder_session.h"
#include "fake_env.h"
#include "peer_socket.h"
#include "sim_process.h"

namespace velkor {
namespace {

using platform::testing::PeerConnection;
using platform::testing::PeerListener;
using platform::testing::UnusedPort;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AdbServerProtocolTest, RequestsCarryTheirLengthInFourHexDigits) {
  EXPECT_EQ(EncodeAdbRequest("host:version"), "000chost:version");
  EXPECT_EQ(EncodeAdbRequest(""), "0000");
  EXPECT_EQ(EncodeAdbRequest(std::string(0xFFFF, 'x'))->substr(0, 4), "ffff");
  EXPECT_EQ(EncodeAdbRequest(std::string(0x10000, 'x')), std::nullopt);
}

TEST(AdbServerProtocolTest, TheServerPortIsAdbsOwnVariableOr5037) {
  struct Case {
    std::optional<std::string> value;
    std::uint16_t port;
  } cases[] = {{std::nullopt, 5037}, {"16437", 16437}, {"", 5037},   {"0", 5037},
               {"65536", 5037},      {"12ab", 5037},   {"-1", 5037}, {"123456", 5037}};
  for (const Case& c : cases) {
    testing::FakeEnv env;
    if (c.value) env.SetVariable("ANDROID_ADB_SERVER_PORT", *c.value);
    EXPECT_EQ(AdbServerPort(env), c.port) << c.value.value_or("(unset)");
  }
}

// A server on a loopback port of its own: every connection is handed to
// the script, which reads requests and writes answers; the requests are
// kept. The connection closes when the script returns.
class ScriptedAdbServer {
 public:
  class Connection {
   public:
    Connection(PeerConnection& peer, ScriptedAdbServer& server) : peer_(peer), server_(server) {}
    std::string ReadRequest() {
      std::string length = peer_.ReadExactly(4);
      std::string text = peer_.ReadExactly(length.size() == 4 ? std::stoul(length, nullptr, 16) : 0);
      std::lock_guard<std::mutex> lock(server_.mutex_);
      server_.requests_.push_back(text);
      return text;
    }
    void Write(const std::string& bytes) {
      if (!bytes.empty()) peer_.Send(bytes);
    }
    // A line of the stream after the requests, without its end.
    std::string ReadLine() {
      std::string line;
      for (std::string c = peer_.ReadExactly(1); c.size() == 1 && c != "\n"; c = peer_.ReadExactly(1)) line += c;
      return line;
    }

   private:
    PeerConnection& peer_;
    ScriptedAdbServer& server_;
  };

  explicit ScriptedAdbServer(std::function<void(Connection&)> script) : script_(std::move(script)) {
    thread_ = std::thread([this] {
      for (;;) {
        PeerConnection peer = listener_.Accept();
        if (stopping_ || !peer.valid()) return;
        Connection connection(peer, *this);
        script_(connection);
      }
    });
  }
  ~ScriptedAdbServer() {
    // A connection of our own wakes the accept, which then sees the stop.
    stopping_ = true;
    Result<std::unique_ptr<platform::Socket>> waker = platform::DefaultEnv().NewLoopbackSocket();
    if (waker.ok()) (void)waker.value()->Connect(port());
    thread_.join();
  }
  std::uint16_t port() const { return listener_.port(); }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  PeerListener listener_;
  std::function<void(Connection&)> script_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

TEST(AdbServerClientTest, AnswersAreReadAsTheServerGivesThemAndFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::string answer;  // to the first request
    Cause cause;         // kOk: the text is the port
    std::string text;
  } cases[] = {
      {"the port", "OKAYOKAY000535021", Cause::kOk, "35021"},
      {"the port cut short", "OKAYOKAY0005350", Cause::kConnectionClosed,
       "adb server: no answer to forward: the peer closed the connection"},
      {"refused with its reason", "OKAYFAIL0012device offline (x)", Cause::kOffline, "adb server: device offline (x)"},
      {"refused: no such device", "FAIL0015device 'R9' not found", Cause::kNoDevice,
       "adb server: device 'R9' not found"},
      {"refused without a reason", "FAIL0000", Cause::kAdbFailed, "adb server: refused forward"},
      {"not its protocol", "HTTP/1.1 400", Cause::kReplyMalformed,
       "adb server: not its protocol in the answer to forward"},
      {"a length that is no number", "OKAYOKAYzzzz", Cause::kReplyMalformed,
       "adb server: not its protocol in the answer to forward"},
      {"closed at once", "", Cause::kConnectionClosed,
       "adb server: no answer to forward: the peer closed the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
      connection.ReadRequest();
      connection.Write(c.answer);
    });
    AdbServerClient client(platform::DefaultEnv(), server.port(), milliseconds(2000));
    Result<std::string> answer = client.Forward("emulator-5554");
    if (c.cause == Cause::kOk) {
      ASSERT_TRUE(answer.ok()) << answer.status().ToString();
      EXPECT_EQ(answer.value(), c.text);
    } else {
      EXPECT_EQ(answer.status(), Status::Failure(c.cause, c.text));
    }
    EXPECT_THAT(server.requests(), ElementsAre("host-serial:emulator-5554:forward:tcp:0;tcp:9000"));
  }
}

TEST(AdbServerClientTest, ShellAndRemovalSpeakTheirOwnRequests) {
  ScriptedAdbServer server([](ScriptedAdbServer::Connection& connection) {
    std::string request = connection.ReadRequest();
    if (request.rfind("host:transport:", 0) == 0) {
      connection.Write("OKAY");
      connection.ReadRequest();
      connection.Write("OKAYenabled\n");
    } else {
      connection.Write("OKAYOKAY");
    }
  });
  AdbServerClient client(platform::DefaultEnv(), server.port(), milliseconds(2000));
  Result<std::string> shell = client.Shell("R1", "adbenable");
  ASSERT_TRUE(shell.ok()) << shell.status().ToString();
  EXPECT_EQ(shell.value(), "enabled\n");
  EXPECT_TRUE(client.RemoveForward("R1", 35021).ok());
  EXPECT_THAT(server.requests(),
              ElementsAre("host:transport:R1", "shell:adbenable", "host-serial:R1:killforward:tcp:35021"));
}

// After "OKAY" to the transport and to the service the connection is the
// service's stream; a recorder that refuses the service is told apart from
// a device adb does not have.
TEST(AdbServerClientTest, AServiceOpensOnTheServersOwnConnection) {
  struct Case {
    const char* name;
    std::string transportAnswer;
    std::string serviceAnswer;
    Status status;
  } cases[] = {
      {"opened", "OKAY", "OKAY", Status::Ok()},
      {"refused by the recorder", "OKAY", "FAIL0006closed", Status::Failure(Cause::kConnectionClosed,
                                                                           "adb server: the recorder closed tcp:9000")},
      {"no such device", "FAIL0015device 'R9' not found", "", Status::Failure(Cause::kNoDevice,
                                                                             "adb server: device 'R9' not found")},
      {"offline", "OKAY", "FAIL000edevice offline", Status::Failure(Cause::kOffline, "adb server: device offline")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
      connection.ReadRequest();
      connection.Write(c.transportAnswer);
      if (c.transportAnswer != "OKAY") return;
      connection.ReadRequest();
      connection.Write(c.serviceAnswer);
      if (c.serviceAnswer != "OKAY") return;
      // From here on the recorder's side of the stream.
      if (connection.ReadLine() == "ping") connection.Write("pong\n");
    });
    AdbServerClient client(platform::DefaultEnv(), server.port(), milliseconds(2000));
    Result<std::unique_ptr<platform::Socket>> stream = client.OpenService("R9", "tcp:9000");
    if (!c.status.ok()) {
      EXPECT_EQ(stream.status(), c.status);
      continue;
    }
    ASSERT_TRUE(stream.ok()) << stream.status().ToString();
    ASSERT_TRUE(stream.value()->Send("ping\n", 5, milliseconds(2000)).ok());
    char reply[16] = {};
    Result<size_t> got = stream.value()->Receive(reply, sizeof reply, milliseconds(2000));
    ASSERT_TRUE(got.ok()) << got.status().ToString();
    EXPECT_EQ(std::string(reply, got.value()), "pong\n");
    EXPECT_THAT(server.requests(), ElementsAre("host:transport:R9", "tcp:9000"));
  }
}

TEST(AdbServerClientTest, NoServerIsToldApart) {
  AdbServerClient nobody(platform::DefaultEnv(), UnusedPort(), milliseconds(2000));
  EXPECT_EQ(nobody.Forward("R1").status().cause(), Cause::kConnectionRefused);
}

// A server that goes quiet ends the request at its limit: with no answer at
// all, or with a shell whose output never ends.
TEST(AdbServerClientTest, SilentServerEndsTheRequestAtItsLimit) {
  struct Case {
    const char* name;
    int answered;  // requests answered with OKAY before the silence
    Status failure;
  } cases[] = {
      {"no answer", 0, Status::Failure(Cause::kNoReply, "adb server: no answer to transport within 300 ms")},
      {"no end of the output", 2, Status::Failure(Cause::kTimedOut, "adb server: shell did not end within 300 ms")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> release{false};
    ScriptedAdbServer silent([&](ScriptedAdbServer::Connection& connection) {
      for (int i = 0; i < std::max(c.answered, 1); ++i) {
        connection.ReadRequest();
        if (i < c.answered) connection.Write("OKAY");
      }
      while (!release) std::this_thread::sleep_for(milliseconds(5));
    });
    AdbServerClient client(platform::DefaultEnv(), silent.port(), milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    Result<std::string> answer = client.Shell("R1", "adbenable");
    auto took = std::chrono::steady_clock::now() - start;
    release = true;
    EXPECT_EQ(answer.status(), c.failure);
    EXPECT_GE(took, milliseconds(250));  // its limit, give or take the clock's grain
    EXPECT_LT(took, milliseconds(3000));
  }
}

// The platform's own, except that every run of "adb" is recorded and
// answered with the port given, and a pause between retries only moves the
// clock on.
class RecordingProgramEnv : public platform::EnvWrapper {
 public:
  explicit RecordingProgramEnv(std::uint16_t forwardPort)
      : EnvWrapper(platform::DefaultEnv()), forwardPort_(forwardPort) {}
  Result<platform::LaunchOutcome> RunProgramCapturingOutput(const platform::Program& program, milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(program.argumentLine);
    bool forward = program.argumentLine.find("tcp:0") != std::string::npos;
    return platform::LaunchOutcome::Exited(0, forward ? std::to_string(forwardPort_) + "\n" : "");
  }
  std::chrono::steady_clock::time_point SteadyNow() override {
    return EnvWrapper::SteadyNow() + milliseconds(sleptMs_.load());
  }
  void SleepFor(milliseconds duration) override { sleptMs_ += duration.count(); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::atomic<long long> sleptMs_{0};
  std::uint16_t forwardPort_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The recorder's side of a stream: each request line answered as the
// recorder answers, two prefix bytes and the JSON.
void PlayRecorder(ScriptedAdbServer::Connection& connection) {
  for (std::string line = connection.ReadLine(); !line.empty(); line = connection.ReadLine()) {
    Json::Value request;
    Json::Reader().parse(line, request);
    std::string reply = "{\"errCode\":200,\"method\":\"" + request["method"].asString() + "\",\"data\":{\"battery\":87}}";
    connection.Write(std::string(1, '\0') + static_cast<char>(reply.size()) + reply);
  }
}

TEST(AdbServerSessionTest, OpensWorksAndClosesOnAStreamThroughTheServerWithoutAnAdbProcess) {
  std::atomic<int> offlineAnswers{2};  // a recorder adb has only just found
  ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
    connection.ReadRequest();
    if (offlineAnswers-- > 0) return connection.Write("FAIL000edevice offline");
    connection.Write("OKAY");
    connection.ReadRequest();
    connection.Write("OKAY");
    PlayRecorder(connection);
  });
  RecordingProgramEnv env(1);
  {
    RecorderSession session(env, {"", "adb"}, "R1", FleetFeatures());
    session.UseAdbServer(server.port());
    auto opened = session.Open();
    ASSERT_TRUE(opened.ok()) << opened.ToString();
    EXPECT_EQ(session.port(), std::nullopt) << "no forward";
    ASSERT_TRUE(session.Login("123456").ok());
    Result<int> battery = session.ReadBattery();
    ASSERT_TRUE(battery.ok()) << battery.status().ToString();
    EXPECT_EQ(battery.value(), 87);
  }
  EXPECT_THAT(env.lines(), ElementsAre()) << "no adb process";
  // The service answers at once here, so no shell runs on the recorder.
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:R1", "host:transport:R1", "host:transport:R1",
                                             "tcp:9000"));
}

// A recorder refuses its service until it has been enabled since it
// started: the shell runs once, and the stream opens on the second try.
TEST(AdbServerSessionTest, ARefusedServiceIsEnabledOnceAndOpenedAgain) {
  std::atomic<bool> enabled{false};
  ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
    connection.ReadRequest();
    connection.Write("OKAY");
    std::string service = connection.ReadRequest();
    if (service == "shell:adbenable") {
      enabled = true;
      return connection.Write("OKAY");
    }
    if (!enabled) return connection.Write("FAIL0006closed");
    connection.Write("OKAY");
    PlayRecorder(connection);
  });
  RecordingProgramEnv env(1);
  RecorderSession session(env, {"", "adb"}, "R1", FleetFeatures());
  session.UseAdbServer(server.port());
  auto opened = session.Open();
  ASSERT_TRUE(opened.ok()) << opened.ToString();
  EXPECT_TRUE(session.Login("123456").ok());
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:R1", "tcp:9000", "host:transport:R1",
                                             "shell:adbenable", "host:transport:R1", "tcp:9000"));
}

TEST(AdbServerSessionTest, WithoutAServerTheProgramDoesEveryStep) {
  testing::SimProcess sim({"--port", "0"});
  std::uint16_t simPort = static_cast<std::uint16_t>(sim.port());
  RecordingProgramEnv env(simPort);
  {
    RecorderSession session(env, {"", "adb"}, "R1", FleetFeatures());
    session.UseAdbServer(UnusedPort());
    ASSERT_TRUE(session.Open().ok());
    ASSERT_TRUE(session.Login("123456").ok());
  }
  EXPECT_THAT(env.lines(), ElementsAre("-s R1 forward tcp:0 tcp:9000",
                                       "-s R1 forward --remove tcp:" + std::to_string(simPort)));
}

TEST(AdbServerSessionTest, ARefusalNamesTheServersReason) {
  struct Case {
    const char* name;
    std::string transportAnswer;
    std::string serviceAnswer;  // then the shell's, and the service's again
    Status status;
  } cases[] = {
      {"no such device", "FAIL001bdevice 'R9' not found (yet)", "",
       Status::Failure(Cause::kNoDevice, "reaching the recorder through adb failed: adb server: device 'R9' not found (yet)")},
      {"refused even once enabled", "OKAY", "FAIL0006closed",
       Status::Failure(Cause::kConnectionClosed,
                       "reaching the recorder through adb failed: adb server: the recorder closed tcp:9000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
      connection.ReadRequest();
      connection.Write(c.transportAnswer);
      if (c.transportAnswer != "OKAY") return;
      std::string service = connection.ReadRequest();
      connection.Write(service == "shell:adbenable" ? "OKAY" : c.serviceAnswer);
    });
    RecordingProgramEnv env(1);
    RecorderSession session(env, {"", "adb"}, "R9", FleetFeatures());
    session.UseAdbServer(server.port());
    EXPECT_EQ(session.Open(), c.status);
    EXPECT_THAT(env.lines(), ElementsAre());
  }
}

}  // namespace
}  // namespace velkor
