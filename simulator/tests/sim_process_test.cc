// Runs the real recorder-sim program and talks to it over TCP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"
#include "temp_dir.h"

extern char** environ;

namespace recsim {
namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              Clock::now() - start)
                              .count());
}

// The program, started with the given options; stopped by its process id.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& options) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    std::vector<std::string> args = {RECORDER_SIM_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    output_ = pipe_fds[0];
  }

  // Stops it as a user would, so it cleans up; kills it if that fails.
  ~SimProcess() {
    if (pid_ > 0 && Stop() < 0 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }

  // Waits for "recorder-sim listening on ADDR:PORT" and keeps the port.
  bool WaitListening(int timeout_ms = 10000) {
    const auto start = Clock::now();
    while (MsSince(start) < timeout_ms) {
      const std::size_t at = seen_.find("recorder-sim listening on 127.0.0.1:");
      const std::size_t end = seen_.find('\n', at);
      if (at != std::string::npos && end != std::string::npos) {
        port_ = std::stoi(seen_.substr(at + 36, end - at - 36));
        return true;
      }
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buffer[256];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;  // the program ended
        seen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
  }

  // SIGTERM, then the exit status (-1 when it did not exit normally in 5 s).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto start = Clock::now();
    int status = 0;
    while (MsSince(start) < 5000) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;  // the destructor kills it
  }

  bool started() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  std::string seen_;
};

class Client {
 public:
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }

  // errno of the failed connect, or 0.
  int Connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return errno;
    }
    return 0;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // One read of whatever has arrived; nullopt on time-out, "" when closed.
  std::optional<std::string> ReadOnce(int timeout_ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
  }

  // One whole reply: the two prefix bytes, then as many bytes as they say.
  Json::Value ReadReply(int timeout_ms = 5000) {
    while (true) {
      if (pending_.size() >= 2) {
        const std::size_t length = (static_cast<unsigned char>(pending_[0]) << 8) |
                                   static_cast<unsigned char>(pending_[1]);
        if (pending_.size() >= 2 + length) {
          Json::Value reply;
          EXPECT_TRUE(Json::Reader().parse(pending_.substr(2, length), reply));
          pending_.erase(0, 2 + length);
          return reply;
        }
      }
      auto more = ReadOnce(timeout_ms);
      if (!more || more->empty()) {
        ADD_FAILURE() << "no reply";
        return Json::Value();
      }
      pending_ += *more;
    }
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

std::string Request(const std::string& method, const std::string& data, int seq) {
  std::string text = "{";
  if (!data.empty()) text += "\"data\":" + data + ",";
  return text + "\"method\":\"" + method + "\",\"request\":true,\"seq\":" +
         std::to_string(seq) + "}\n";
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

Json::Value ReadStats(const std::string& path) {
  std::string text;
  std::string error;
  Json::Value stats;
  if (ReadWholeFile(path, &text, &error)) Json::Reader().parse(text, stats);
  return stats;
}

const char kHeartbeat[] = "{\"method\":\"heartbeat\"}\r\n";

TEST(ProcessTest, LoginWrongPasswordAndCountedHeartbeat) {
  testing::TempDir dir;
  SimProcess sim({"--port", "0", "--password", "246810", "--stats",
                  dir.File("stats.json"), "--log", dir.File("received.log")});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.WaitListening());

  Client client;
  ASSERT_EQ(client.Connect(sim.port()), 0);
  std::string sent;
  auto send = [&](const std::string& bytes) {
    client.Send(bytes);
    sent += bytes;
  };
  send(Request("Init_Device", R"({"IDCode":"246810"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
  send(Request("Init_Device", R"({"IDCode":"123456"})", 2));
  const Json::Value refused = client.ReadReply();
  EXPECT_EQ(refused["errCode"], 401);
  EXPECT_EQ(refused["seq"], 2);

  // The heartbeat gets no reply: the next reply belongs to the next request.
  send(kHeartbeat);
  send(Request("GetIDCode", "", 3));
  const Json::Value id = client.ReadReply();
  EXPECT_EQ(id["seq"], 3);
  EXPECT_EQ(id["data"]["IDCode"], "ZFY-SIM-0001");

  const auto start = Clock::now();
  while (ReadStats(dir.File("stats.json"))["heartbeats"] != 1 && MsSince(start) < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Json::Value stats = ReadStats(dir.File("stats.json"));
  EXPECT_EQ(stats["heartbeats"], 1);
  EXPECT_EQ(stats["requests"], 3);
  EXPECT_EQ(stats["connections"], 1);

  std::string logged;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(dir.File("received.log"), &logged, &error));
  EXPECT_EQ(logged, sent);

  EXPECT_EQ(sim.Stop(), 0) << "SIGTERM with a client connected";
}

TEST(ProcessTest, RestartOnTheSamePortKeepsWhatWasWritten) {
  testing::TempDir dir;
  const std::string state = dir.File("state.json");
  int port = 0;
  {
    SimProcess sim({"--port", "0", "--state", state});
    ASSERT_TRUE(sim.WaitListening());
    port = sim.port();
    Client client;
    ASSERT_EQ(client.Connect(port), 0);
    // Non-ASCII as \u escapes, the way the library's JSON writer sends it.
    client.Send(Request("WriteZFYInfo",
                        R"({"password":"123456","serial":"7654321",)"
                        R"("unit_name":"\u5355\u4f4d","unit_no":"440000000002",)"
                        R"("user_name":"\u738b\u4e94","user_no":"000042"})",
                        1));
    EXPECT_EQ(client.ReadReply()["errCode"], 200);
    client.Send(Request("updatepwd", R"({"newpwd":"135790","oldpwd":"123456"})", 2));
    EXPECT_EQ(client.ReadReply()["errCode"], 200);
    EXPECT_EQ(sim.Stop(), 0);
  }

  SimProcess again({"--port", std::to_string(port), "--state", state});
  ASSERT_TRUE(again.WaitListening()) << "port " << port << " not reusable at once";
  EXPECT_EQ(again.port(), port);
  Client client;
  ASSERT_EQ(client.Connect(port), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"135790"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
  client.Send(Request("GetZFYInfo", R"({"password":"135790"})", 2));
  const Json::Value reply = client.ReadReply();
  ASSERT_EQ(reply["errCode"], 200);
  EXPECT_EQ(reply["data"]["serial"], "7654321");
  EXPECT_EQ(reply["data"]["user_name"], "王五");
  EXPECT_EQ(reply["data"]["unit_name"], "单位");
  EXPECT_EQ(reply["data"]["user_no"], "000042");
}

TEST(ProcessTest, ListensOnlyOnceTheTriggerFileExists) {
  testing::TempDir dir;
  const int port = FreePort();
  const std::string trigger = dir.File("go");
  SimProcess sim({"--port", std::to_string(port), "--listen-trigger", trigger});
  ASSERT_TRUE(sim.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    Client early;
    EXPECT_EQ(early.Connect(port), ECONNREFUSED);
  }
  std::ofstream(trigger).put('1');
  ASSERT_TRUE(sim.WaitListening());
  Client client;
  ASSERT_EQ(client.Connect(port), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"123456"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
}

// A delayed reply in pieces for one method; other methods and other
// connections are not held up by it.
TEST(ProcessTest, DelayedReplyInPiecesHoldsUpOnlyItsOwnConnection) {
  SimProcess sim({"--port", "0", "--reply-delay", "600", "--reply-pieces", "3",
                  "--piece-gap", "150", "--only-method", "GetIDCode"});
  ASSERT_TRUE(sim.WaitListening());

  Client slow;
  ASSERT_EQ(slow.Connect(sim.port()), 0);
  const auto start = Clock::now();
  // Coalesced: the delayed reply still comes first.
  slow.Send(Request("GetIDCode", "", 1) + Request("Init_Device", R"({"IDCode":"123456"})", 2));

  Client other;
  ASSERT_EQ(other.Connect(sim.port()), 0);
  other.Send(Request("Init_Device", R"({"IDCode":"123456"})", 3));
  const std::string login_reply = other.ReadOnce().value_or("");
  EXPECT_LT(MsSince(start), 450) << "the other connection waited";
  ASSERT_GE(login_reply.size(), 2u);
  EXPECT_EQ(login_reply.size(),
            2u + ((static_cast<unsigned char>(login_reply[0]) << 8) |
                  static_cast<unsigned char>(login_reply[1])))
      << "an undisturbed reply arrives in one read";

  const std::string first_piece = slow.ReadOnce().value_or("");
  EXPECT_GE(MsSince(start), 550);
  ASSERT_GE(first_piece.size(), 2u);
  const std::size_t whole = 2 + ((static_cast<unsigned char>(first_piece[0]) << 8) |
                                 static_cast<unsigned char>(first_piece[1]));
  EXPECT_EQ(first_piece.size(), (whole + 2) / 3) << "first of three pieces";

  std::string rest = first_piece;
  while (rest.size() < whole) {
    auto more = slow.ReadOnce();
    ASSERT_TRUE(more && !more->empty());
    rest += *more;
  }
  EXPECT_GE(MsSince(start), 850) << "two gaps between three pieces";
  Json::Value reply;
  ASSERT_TRUE(Json::Reader().parse(rest.substr(2, whole - 2), reply));
  EXPECT_EQ(reply["seq"], 1);
  // The rest of the stream is the next reply, whole.
  rest.erase(0, whole);
  while (rest.size() < 2) rest += slow.ReadOnce().value_or("");
  EXPECT_NE(rest.find("\"seq\":2"), std::string::npos);
}

TEST(ProcessTest, CloseInsteadOfReplying) {
  SimProcess sim({"--port", "0", "--close-instead", "--only-method", "SetMSDC"});
  ASSERT_TRUE(sim.WaitListening());
  Client client;
  ASSERT_EQ(client.Connect(sim.port()), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"123456"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
  client.Send(Request("SetMSDC", R"({"password":"123456"})", 2));
  EXPECT_EQ(client.ReadOnce(), std::string()) << "connection closed";
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace recsim
