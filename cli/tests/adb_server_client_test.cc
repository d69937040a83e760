// The adb server's protocol as a fleet session speaks it: the requests'
// bytes, the answers of a scripted server on a real loopback socket (the
// port, a refusal with and without its reason, a broken answer, silence,
// no server at all), and a session that opens, works and closes through
// the server, or through the program while no server listens.
#include "core/adb_server_client.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "core/recorder_session.h"
#include "fake_env.h"
#include "free_port.h"
#include "sim_process.h"

namespace velkor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::milliseconds;

TEST(AdbServerProtocolTest, RequestsCarryTheirLengthInFourHexDigits) {
  // The text is 12 characters long, hence 000c: lower-case digits, and the four length characters
  // do not count themselves.
  EXPECT_EQ(EncodeAdbRequest("host:version"), "000chost:version");
  EXPECT_EQ(EncodeAdbRequest(""), "0000");
  // Four hex digits reach 65535 at most; a text one byte longer has no encoding, so the result is
  // empty rather than a length cut to four digits.
  EXPECT_EQ(EncodeAdbRequest(std::string(0xFFFF, 'x'))->substr(0, 4), "ffff");
  EXPECT_EQ(EncodeAdbRequest(std::string(0x10000, 'x')), std::nullopt);
}

TEST(AdbServerProtocolTest, TheServerPortIsAdbsOwnVariableOr5037) {
  // Each value that is not a whole port number falls back to the default: nothing, zero, one past
  // 16 bits, trailing letters, a sign, six digits.
  struct Case {
    std::optional<std::string> value;
    std::uint16_t port;
  } cases[] = {{std::nullopt, 5037}, {"16437", 16437}, {"", 5037},     {"0", 5037},
               {"65536", 5037},      {"12ab", 5037},   {"-1", 5037},   {"123456", 5037}};
  for (const Case& c : cases) {
    testing::FakeEnv env;
    if (c.value) env.SetVariable("ANDROID_ADB_SERVER_PORT", *c.value);
    EXPECT_EQ(AdbServerPort(env), c.port) << c.value.value_or("(unset)");
  }
}

// A server on a loopback port of its own: every connection is handed to
// the script, which reads requests and writes answers; the requests are kept.
class ScriptedAdbServer {
 public:
  class Connection {
   public:
    // Borrows the socket: the accept loop closes it once the script returns, which is also what
    // ends an answer that carries no length.
    explicit Connection(int fd, ScriptedAdbServer& server) : fd_(fd), server_(server) {}
    std::string ReadRequest() {
      std::string length = ReadExactly(4);
      // A client that hangs up before sending a length yields an empty text, read as length 0, and
      // an empty request is recorded.
      std::string text = ReadExactly(std::stoul(length.empty() ? "0" : length, nullptr, 16));
      // The script runs on the server's thread while the test may call requests() from its own.
      std::lock_guard<std::mutex> lock(server_.mutex_);
      server_.requests_.push_back(text);
      return text;
    }
    // Without MSG_NOSIGNAL, a client that has already gone would end the whole test program with
    // SIGPIPE. The result is dropped because the tests judge what the client received.
    void Write(const std::string& bytes) { [[maybe_unused]] ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

   private:
    std::string ReadExactly(size_t count) {
      std::string bytes(count, '\0');
      size_t have = 0;
      while (have < count) {
        ssize_t got = ::recv(fd_, bytes.data() + have, count - have, 0);
        // A closed or broken connection gives back the bytes that did arrive, so the script goes
        // on instead of waiting.
        if (got <= 0) return bytes.substr(0, have);
        have += static_cast<size_t>(got);
      }
      return bytes;
    }
    int fd_;
    ScriptedAdbServer& server_;
  };

  // Binds to port 0, so the kernel picks a free one, and reads the choice back with getsockname.
  // The socket listens before the constructor returns, so a client may connect at once, even if
  // the thread has not reached accept yet.
  explicit ScriptedAdbServer(std::function<void(Connection&)> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started in the constructor's body, when the members declared after thread_ exist as well.
    // Connections are served one after another, which keeps requests_ in the order they were made.
    thread_ = std::thread([this] {
      for (;;) {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0 || stopping_) {
          if (fd >= 0) ::close(fd);
          return;
        }
        Connection connection(fd, *this);
        script_(connection);
        ::close(fd);
      }
    });
  }
  // The flag goes up before the shutdown that wakes a waiting accept, so the loop sees it and
  // ends. The join waits for a script still running, so a script that blocks must be released
  // before its server goes out of scope.
  ~ScriptedAdbServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::function<void(Connection&)> script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

TEST(AdbServerClientTest, AnswersAreReadAsTheServerGivesThem) {
  using Kind = AdbServerAnswer::Kind;
  // The reason's length is hexadecimal: 0012 stands for the 18 characters of "device offline (x)".
  // In the port cut short, 0005 promises five digits and three arrive, which must be a failure and
  // not port 350.
  struct Case {
    const char* name;
    std::string answer;  // to the first request
    Kind kind;
    std::string text;
  } cases[] = {
      {"the port", "OKAYOKAY000535021", Kind::kOkay, "35021"},
      {"the port cut short", "OKAYOKAY0005350", Kind::kFailed, "adb server: no port in the answer to forward"},
      {"refused with its reason", "OKAYFAIL0012device offline (x)", Kind::kRefused, "adb server: device offline (x)"},
      {"refused without a reason", "FAIL0000", Kind::kRefused, "adb server: refused forward"},
      {"not its protocol", "HTTP/1.1 400", Kind::kFailed, "adb server: not its protocol in the answer to forward"},
      {"a length that is no number", "OKAYOKAYzzzz", Kind::kFailed, "adb server: no port in the answer to forward"},
      {"closed at once", "", Kind::kFailed, "adb server: no answer to forward"},
  };
  for (const Case& c : cases) {
    ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
      // The request is read in full before answering: closing a socket with unread bytes can reset
      // the connection and lose the answer on its way.
      connection.ReadRequest();
      connection.Write(c.answer);
    });
    AdbServerClient client(platform::DefaultEnv(), server.port(), milliseconds(2000));
    AdbServerAnswer answer = client.Forward("emulator-5554");
    EXPECT_EQ(answer.kind, c.kind) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
    // Exactly one request per case, so a refused or broken answer is not followed by a second try.
    EXPECT_THAT(server.requests(), ElementsAre("host-serial:emulator-5554:forward:tcp:0;tcp:9000")) << c.name;
  }
}

TEST(AdbServerClientTest, ShellAndRemovalSpeakTheirOwnRequests) {
  ScriptedAdbServer server([](ScriptedAdbServer::Connection& connection) {
    std::string request = connection.ReadRequest();
    // A shell command takes two requests on one connection: the first picks the recorder, the
    // second runs the command. Its output has no length in front and ends where the connection
    // closes.
    if (request.rfind("host:transport:", 0) == 0) {
      connection.Write("OKAY");
      connection.ReadRequest();
      connection.Write("OKAYenabled\n");
    } else {
      // Removing a forward is a single request answered by two OKAYs, like a forward without its
      // port.
      connection.Write("OKAYOKAY");
    }
  });
  AdbServerClient client(platform::DefaultEnv(), server.port(), milliseconds(2000));
  AdbServerAnswer shell = client.Shell("R1", "adbenable");
  EXPECT_TRUE(shell.okay());
  EXPECT_EQ(shell.text, "enabled\n");
  EXPECT_TRUE(client.RemoveForward("R1", 35021).okay());
  EXPECT_THAT(server.requests(),
              ElementsAre("host:transport:R1", "shell:adbenable", "host-serial:R1:killforward:tcp:35021"));
}

TEST(AdbServerClientTest, NoServerIsToldApartAndASilentOneEndsAtTheLimit) {
  AdbServerClient nobody(platform::DefaultEnv(), testing::FreePort(), milliseconds(2000));
  // A port where nobody listens has a kind of its own, since a session then turns to the adb
  // program; a server that answers badly gives kFailed.
  EXPECT_EQ(nobody.Forward("R1").kind, AdbServerAnswer::Kind::kUnreachable);

  // Declared before the server, so it outlives the thread that reads it.
  std::atomic<bool> release{false};
  ScriptedAdbServer silent([&](ScriptedAdbServer::Connection& connection) {
    connection.ReadRequest();
    while (!release) std::this_thread::sleep_for(milliseconds(5));
  });
  AdbServerClient client(platform::DefaultEnv(), silent.port(), milliseconds(300));
  auto start = std::chrono::steady_clock::now();
  AdbServerAnswer answer = client.Shell("R1", "adbenable");
  auto took = std::chrono::steady_clock::now() - start;
  // Must come before the end of the test: the server's destructor joins the thread that is still
  // waiting in the script.
  release = true;
  EXPECT_EQ(answer.kind, AdbServerAnswer::Kind::kFailed);
  EXPECT_GE(took, milliseconds(250));  // its limit, give or take the clock's grain
  // Ten times the limit, so a slow machine passes but a client without a limit does not.
  EXPECT_LT(took, milliseconds(3000));
}

// The platform's own, except that every run of "adb" is recorded and
// answered with the port given, and a pause between retries only moves the
// clock on.
class RecordingProgramEnv : public platform::EnvWrapper {
 public:
  explicit RecordingProgramEnv(std::uint16_t forwardPort)
      : EnvWrapper(platform::DefaultEnv()), forwardPort_(forwardPort) {}
  platform::LaunchOutcome RunProgramCapturingOutput(const platform::Program& program, milliseconds,
                                                    std::string* output) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(program.argumentLine);
    // Matches the forward request alone: a removal names the real port, which does not begin with
    // 0. The line end is there because adb prints one after the port.
    if (program.argumentLine.find("tcp:0") != std::string::npos) *output = std::to_string(forwardPort_) + "\n";
    return platform::LaunchOutcome::Exited(0);
  }
  // Adds the pauses asked for to the real clock, so a retry loop with a deadline advances towards
  // it although nothing has slept.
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

TEST(AdbServerSessionTest, OpensWorksAndClosesThroughTheServerWithoutAnAdbProcess) {
  testing::SimProcess sim({"--port", "0"});
  std::uint16_t simPort = static_cast<std::uint16_t>(sim.port());
  std::atomic<int> offlineAnswers{2};  // a recorder adb has only just found
  ScriptedAdbServer server([&](ScriptedAdbServer::Connection& connection) {
    std::string request = connection.ReadRequest();
    if (request.rfind("host:transport:", 0) == 0) {
      // Counts 2, 1 and then 0: two transport requests are refused and the third goes through,
      // hence three of them in the list below. The length 000e is the 14 characters of "device
      // offline".
      if (offlineAnswers-- > 0) return connection.Write("FAIL000edevice offline");
      connection.Write("OKAY");
      connection.ReadRequest();
      connection.Write("OKAY");
    } else if (request.find(":forward:") != std::string::npos) {
      // The port's digit count is the last digit of the length: 35021 is sent as 000535021.
      connection.Write("OKAYOKAY" + std::string("000") + std::to_string(std::to_string(simPort).size()) +
                       std::to_string(simPort));
    } else {
      connection.Write("OKAYOKAY");
    }
  });
  RecordingProgramEnv env(simPort);
  {
    // Lives in a block of its own so that its end, which removes the forward, comes before the
    // requests are compared.
    RecorderSession session(env, {"", "adb"}, "R1", FleetFeatures());
    session.UseAdbServer(server.port());
    auto opened = session.Open();
    ASSERT_TRUE(opened.ok()) << opened.ToString();
    EXPECT_EQ(session.port(), simPort);
    ASSERT_TRUE(session.Login("123456").ok());
    EXPECT_TRUE(session.ReadBattery().ok());
  }
  EXPECT_THAT(env.lines(), ElementsAre()) << "no adb process";
  // Login and battery leave no trace here: they go straight to the simulator's port, not through
  // the adb server.
  EXPECT_THAT(server.requests(),
              ElementsAre("host:transport:R1", "host:transport:R1", "host:transport:R1", "shell:adbenable",
                          "host-serial:R1:forward:tcp:0;tcp:9000", "host-serial:R1:killforward:tcp:" +
                                                                       std::to_string(simPort)));
}

TEST(AdbServerSessionTest, WithoutAServerTheProgramDoesEveryStep) {
  testing::SimProcess sim({"--port", "0"});
  std::uint16_t simPort = static_cast<std::uint16_t>(sim.port());
  RecordingProgramEnv env(simPort);
  {
    RecorderSession session(env, {"", "adb"}, "R1", FleetFeatures());
    // Nobody listens there, so the session falls back to the program for the opening and for the
    // removal at its end alike.
    session.UseAdbServer(testing::FreePort());
    ASSERT_TRUE(session.Open().ok());
    ASSERT_TRUE(session.Login("123456").ok());
  }
  EXPECT_THAT(env.lines(), ElementsAre("-s R1 shell adbenable", "-s R1 forward tcp:0 tcp:9000",
                                       "-s R1 forward --remove tcp:" + std::to_string(simPort)));
}

TEST(AdbServerSessionTest, ARefusalNamesTheServersReason) {
  ScriptedAdbServer server([](ScriptedAdbServer::Connection& connection) {
    connection.ReadRequest();
    connection.Write("FAIL001bdevice 'R9' not found (yet)");
  });
  // The port is a dummy: no program may run, as the empty list at the end checks. A refusal is an
  // answer, so the session does not fall back to the program as it does without a server.
  RecordingProgramEnv env(1);
  RecorderSession session(env, {"", "adb"}, "R9", FleetFeatures());
  session.UseAdbServer(server.port());
  auto opened = session.Open();
  EXPECT_EQ(opened.cause(), Cause::kNoDevice);
  EXPECT_EQ(opened.message(), "preparing the recorder (shell adbenable) failed: adb server: device 'R9' not found (yet)");
  EXPECT_THAT(env.lines(), ElementsAre());
}

}  // namespace
}  // namespace velkor
