// SPDX-License-Identifier: Apache-2.0
// Runs the real recorder-sim program and talks to it over TCP.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "file_util.h"
#include "sim_client.h"
#include "temp_dir.h"

namespace recsim {
namespace {

using testing::Client;
using testing::Clock;
using testing::FreePort;
using testing::MsSince;
using testing::ReadStats;
using testing::Request;
using testing::SimProcess;

// Starts the simulator program for each test and checks over loopback TCP what a client sees:
// logins, kept state, delayed listening and deliberately bad replies. Each test waits until the
// program listens before it expects an answer, then sends requests ended by a line feed and reads
// replies that begin with a two-byte length. Options on the command line select the behaviour,
// while files in a temporary directory carry state, statistics and the received log.
const char kHeartbeat[] = "{\"method\":\"heartbeat\"}\r\n";

TEST(ProcessTest, LoginWrongPasswordAndCountedHeartbeat) {
  testing::TempDir dir;
  // Port 0 lets the system choose a free port; sim.port() gives the chosen one once the program
  // listens.
  SimProcess sim({"--port", "0", "--password", "246810", "--stats",
                  dir.File("stats.json"), "--log", dir.File("received.log")});
  ASSERT_TRUE(sim.WaitUntilListening());

  Client client;
  ASSERT_EQ(client.Connect(sim.port()), 0);
  std::string sent;
  // Keeps a copy of everything sent, to be compared with the program's log at the end.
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
  // No reply tells when the heartbeat has been counted, so the file is polled for up to 5 s. While
  // it cannot be read, ReadStats gives a null value, which simply counts as not yet.
  while (ReadStats(dir.File("stats.json"))["heartbeats"] != 1 && MsSince(start) < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Json::Value stats = ReadStats(dir.File("stats.json"));
  EXPECT_EQ(stats["heartbeats"], 1);
  // Two logins, the refused one included, and GetIDCode; the heartbeat is counted apart.
  EXPECT_EQ(stats["requests"], 3);
  EXPECT_EQ(stats["connections"], 1);

  std::string logged;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(dir.File("received.log"), &logged, &error));
  // The log must match byte for byte, including the heartbeat's carriage return.
  EXPECT_EQ(logged, sent);

  EXPECT_EQ(sim.Stop(), 0) << "SIGTERM with a client connected";
}

TEST(ProcessTest, RestartOnTheSamePortKeepsWhatWasWritten) {
  testing::TempDir dir;
  const std::string state = dir.File("state.json");
  // Lives outside the block so that the second run can ask for the very port the first was given.
  int port = 0;
  {
    SimProcess sim({"--port", "0", "--state", state});
    ASSERT_TRUE(sim.WaitUntilListening());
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
    // The client is still connected here, so the program's side closes first. That can leave the
    // old connection in TIME_WAIT on this port, which makes the restart below a real check of
    // reusing it.
    EXPECT_EQ(sim.Stop(), 0);
  }

  SimProcess again({"--port", std::to_string(port), "--state", state});
  ASSERT_TRUE(again.WaitUntilListening()) << "port " << port << " not reusable at once";
  EXPECT_EQ(again.port(), port);
  Client client;
  ASSERT_EQ(client.Connect(port), 0);
  // Only the state file can have told the second run about the changed password, as no password
  // option is given.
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
  // The number must be known before the program listens, so port 0 would not do here.
  const int port = FreePort();
  const std::string trigger = dir.File("go");
  SimProcess sim({"--port", std::to_string(port), "--listen-trigger", trigger}, false);
  // Gives the program time to come up, so that a refused connection points to the missing trigger
  // and not to a slow start.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    Client early;
    EXPECT_EQ(early.Connect(port), ECONNREFUSED);
  }
  std::ofstream(trigger).put('1');
  ASSERT_TRUE(sim.WaitUntilListening());
  Client client;
  ASSERT_EQ(client.Connect(port), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"123456"})", 1));
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
}

// A delayed reply in pieces for one method; other methods and other
// connections are not held up by it.
TEST(ProcessTest, DelayedReplyInPiecesHoldsUpOnlyItsOwnConnection) {
  // Measured from the request, the pieces are due at about 600, 750 and 900 ms.
  SimProcess sim({"--port", "0", "--reply-delay", "600", "--reply-pieces", "3",
                  "--piece-gap", "150", "--only-method", "GetIDCode"});
  ASSERT_TRUE(sim.WaitUntilListening());

  Client slow;
  ASSERT_EQ(slow.Connect(sim.port()), 0);
  // Taken before sending, so the lower bounds below cannot fail because the clock was started
  // late.
  const auto start = Clock::now();
  // Coalesced: the delayed reply still comes first.
  slow.Send(Request("GetIDCode", "", 1) + Request("Init_Device", R"({"IDCode":"123456"})", 2));

  Client other;
  ASSERT_EQ(other.Connect(sim.port()), 0);
  other.Send(Request("Init_Device", R"({"IDCode":"123456"})", 3));
  const std::string login_reply = other.ReadOnce().value_or("");
  // Well under the 600 ms delay, so a login held up by the slow connection would miss it.
  EXPECT_LT(MsSince(start), 450) << "the other connection waited";
  ASSERT_GE(login_reply.size(), 2u);
  // The prefix is big-endian and does not count itself: bytes 1 and 2 mean 258, so 260 bytes in
  // all.
  EXPECT_EQ(login_reply.size(),
            2u + ((static_cast<unsigned char>(login_reply[0]) << 8) |
                  static_cast<unsigned char>(login_reply[1])))
      << "an undisturbed reply arrives in one read";

  const std::string first_piece = slow.ReadOnce().value_or("");
  // 50 ms of slack below the 600 ms delay.
  EXPECT_GE(MsSince(start), 550);
  ASSERT_GE(first_piece.size(), 2u);
  const std::size_t whole = 2 + ((static_cast<unsigned char>(first_piece[0]) << 8) |
                                 static_cast<unsigned char>(first_piece[1]));
  // Rounds up, as the first piece takes a spare byte: 100 bytes give 102 / 3 = 34, followed by 33
  // and 33.
  EXPECT_EQ(first_piece.size(), (whole + 2) / 3) << "first of three pieces";

  std::string rest = first_piece;
  // The last read may also bring bytes of the second reply, so the text can end up longer than
  // this reply; the surplus is kept for the check at the end.
  while (rest.size() < whole) {
    auto more = slow.ReadOnce();
    ASSERT_TRUE(more && !more->empty());
    rest += *more;
  }
  // 600 ms plus two gaps of 150 ms is 900, again less 50 ms of slack.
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
  ASSERT_TRUE(sim.WaitUntilListening());
  Client client;
  ASSERT_EQ(client.Connect(sim.port()), 0);
  client.Send(Request("Init_Device", R"({"IDCode":"123456"})", 1));
  // A normal answer first shows that the option touches only SetMSDC and that the connection was
  // working.
  EXPECT_EQ(client.ReadReply()["errCode"], 200);
  client.Send(Request("SetMSDC", R"({"password":"123456"})", 2));
  // A time-out would give nullopt, which does not equal an empty string, so this passes only when
  // the read ended without data.
  EXPECT_EQ(client.ReadOnce(), std::string()) << "connection closed";
  // Dropping a connection on purpose must not bring the program down.
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace recsim
