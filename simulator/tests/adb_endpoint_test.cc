// SPDX-License-Identifier: Apache-2.0
// The adb device endpoint of the real program, driven by a hand-made host
// that speaks the transport protocol byte by byte, so that what adb itself
// would forgive (several WRTEs in flight, oversized payloads, missing
// checksums) shows.
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "adb_message.h"
#include "sim_client.h"
#include "temp_dir.h"

namespace recsim {
namespace {

using testing::Eventually;
using testing::ReadStats;
using testing::Request;
using testing::SimProcess;

constexpr std::uint32_t kHostMaxPayload = 4096;

// The bytes of `message` with its checksum (and magic) replaced.
std::string Raw(const adb::Message& message, std::optional<std::uint32_t> check,
                std::optional<std::uint32_t> magic = std::nullopt) {
  std::string bytes = adb::Encode(message);
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  if (check) put(16, *check);
  if (magic) put(20, *magic);
  return bytes;
}

class RawHost {
 public:
  ~RawHost() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  void SendBytes(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Send(const adb::Message& message) { SendBytes(adb::Encode(message)); }

  // The next message; nullopt on time-out or when the device closed the
  // connection (closed() tells which). The device's checksums are checked.
  std::optional<adb::Message> Receive(int timeout_ms = 5000) {
    const auto start = testing::Clock::now();
    while (true) {
      adb::Message message;
      std::string error;
      const auto result = reader_.Next(&message, &error);
      if (result == adb::MessageReader::Result::kMessage) return message;
      if (result == adb::MessageReader::Result::kError) {
        ADD_FAILURE() << "from the device: " << error;
        return std::nullopt;
      }
      const int left = timeout_ms - testing::MsSince(start);
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return std::nullopt;
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        return std::nullopt;
      }
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }

  // CNXN as adb 29 sends it (with the given version); the device's answer.
  std::optional<adb::Message> Handshake(
      std::uint32_t version = adb::kVersionSkipChecksum) {
    Send({adb::kCnxn, version, kHostMaxPayload,
          "host::features=shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir"});
    return Receive();
  }

  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  adb::MessageReader reader_{adb::kDeviceMaxPayload};
  bool closed_ = false;
};

std::string Describe(const std::optional<adb::Message>& m) {
  if (!m) return "nothing";
  return adb::CommandName(m->command) + "(" + std::to_string(m->arg0) + "," +
         std::to_string(m->arg1) + ") " + m->payload.substr(0, 80);
}

class AdbEndpointTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    options.insert(options.end(), {"--port", "0", "--adb-port", "0", "--stats",
                                   dir_.File("stats.json")});
    sim_ = std::make_unique<SimProcess>(options, false);
    ASSERT_TRUE(sim_->WaitAdbDevice());
  }

  Json::Value Stats() { return ReadStats(dir_.File("stats.json")); }

  testing::TempDir dir_;
  std::unique_ptr<SimProcess> sim_;
};

TEST_F(AdbEndpointTest, AnswersConnectWithItsBannerAndNothingBefore) {
  Start({});
  RawHost host;
  ASSERT_TRUE(host.Connect(sim_->adbPort()));
  // Anything before CNXN is not looked at.
  host.Send({adb::kOpen, 1, 0, std::string("shell:echo early\0", 17)});
  const std::optional<adb::Message> reply = host.Handshake();
  ASSERT_TRUE(reply) << "no answer to CNXN";
  EXPECT_EQ(reply->command, adb::kCnxn) << Describe(reply);
  EXPECT_EQ(reply->arg0, adb::kVersionSkipChecksum);
  EXPECT_EQ(reply->arg1, adb::kDeviceMaxPayload);
  const adb::Banner banner = adb::ParseBanner(reply->payload);
  EXPECT_EQ(banner.type, "device");
  EXPECT_NE(reply->payload.find("ro.product.model=recorder-sim"), std::string::npos);
  // Features whose forms are not served must not be offered, or adb 29
  // switches to them.
  for (const char* unserved : {"shell_v2", "stat_v2", "ls_v2", "sendrecv_v2"}) {
    EXPECT_EQ(banner.features.count(unserved), 0u) << unserved;
  }
  EXPECT_FALSE(host.Receive(300)) << "the early OPEN was answered";
  EXPECT_EQ(Stats()["adb_connections"], 1);
}

TEST_F(AdbEndpointTest, OpenIsAcceptedOnlyForServedServices) {
  Start({});
  RawHost host;
  ASSERT_TRUE(host.Connect(sim_->adbPort()));
  ASSERT_TRUE(host.Handshake());

  struct OpenCase {
    const char* service;
    bool accepted;
  };
  const OpenCase cases[] = {
      {"tcp:9000", false},  // not enabled yet
      {"tcp:8888", false},
      {"reboot:", false},
      {"shell,v2,raw:echo a", false},
      {"sync:", true},
      {"shell:", true},
  };
  std::uint32_t host_id = 100;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.service);
    ++host_id;
    host.Send({adb::kOpen, host_id, 0, std::string(c.service) + '\0'});
    const std::optional<adb::Message> reply = host.Receive();
    ASSERT_TRUE(reply);
    if (c.accepted) {
      EXPECT_EQ(reply->command, adb::kOkay) << Describe(reply);
      EXPECT_NE(reply->arg0, 0u);
    } else {
      EXPECT_EQ(reply->command, adb::kClse) << Describe(reply);
      EXPECT_EQ(reply->arg0, 0u);
    }
    EXPECT_EQ(reply->arg1, host_id);
  }
  EXPECT_EQ(Stats()["adb_tcp_refused"], 2);

  // A command's output, acknowledged, then the close.
  host.Send({adb::kOpen, 200, 0, std::string("shell:echo a  b\0", 16)});
  const std::optional<adb::Message> okay = host.Receive();
  ASSERT_TRUE(okay && okay->command == adb::kOkay) << Describe(okay);
  const std::optional<adb::Message> output = host.Receive();
  ASSERT_TRUE(output && output->command == adb::kWrte) << Describe(output);
  EXPECT_EQ(output->payload, "a b\n");
  EXPECT_EQ(output->arg0, okay->arg0);
  EXPECT_EQ(output->arg1, 200u);
  host.Send({adb::kOkay, 200, okay->arg0, {}});
  const std::optional<adb::Message> close = host.Receive();
  ASSERT_TRUE(close && close->command == adb::kClse) << Describe(close);
  EXPECT_EQ(close->arg0, okay->arg0);
  EXPECT_EQ(close->arg1, 200u);

  EXPECT_EQ(sim_->Stop(), 0) << "SIGTERM with streams open";
}

// A reply longer than the host's maximum payload goes out in WRTEs of at
// most that size, the next one only after the host's OKAY for the last. Each
// piece of a reply sent in pieces starts a WRTE of its own.
TEST_F(AdbEndpointTest, LongReplyInPiecesWaitsForEachOkay) {
  Start({"--service-enabled", "--pad-to", "10000", "--reply-pieces", "2",
         "--piece-gap", "0", "--only-method", "GetIDCode"});
  RawHost host;
  ASSERT_TRUE(host.Connect(sim_->adbPort()));
  ASSERT_TRUE(host.Handshake());
  host.Send({adb::kOpen, 7, 0, std::string("tcp:9000\0", 9)});
  const std::optional<adb::Message> opened = host.Receive();
  ASSERT_TRUE(opened && opened->command == adb::kOkay) << Describe(opened);
  const std::uint32_t device_id = opened->arg0;

  host.Send({adb::kWrte, 7, device_id, Request("GetIDCode", "", 41)});
  const std::optional<adb::Message> ack = host.Receive();
  ASSERT_TRUE(ack && ack->command == adb::kOkay) << Describe(ack);
  EXPECT_EQ(ack->arg0, device_id);
  EXPECT_EQ(ack->arg1, 7u);

  std::string reply;
  std::vector<std::size_t> sizes;
  while (reply.size() < 10000) {
    const std::optional<adb::Message> data = host.Receive();
    ASSERT_TRUE(data && data->command == adb::kWrte) << Describe(data);
    EXPECT_LE(data->payload.size(), kHostMaxPayload);
    sizes.push_back(data->payload.size());
    reply += data->payload;
    if (reply.size() < 10000) {
      EXPECT_FALSE(host.Receive(300)) << "a second WRTE before the OKAY";
    }
    host.Send({adb::kOkay, 7, device_id, {}});
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4096, 904, 4096, 904}));
  Json::Value json;
  ASSERT_TRUE(Json::Reader().parse(reply.substr(2), json));
  EXPECT_EQ(json["seq"], 41);
  EXPECT_EQ(json["data"]["IDCode"], "ZFY-SIM-0001");
  EXPECT_EQ(Stats()["adb_tcp_opens"], 1);
  EXPECT_EQ(Stats()["methods"]["GetIDCode"], 1);

  // Another request whose reply waits for OKAYs that never come.
  host.Send({adb::kWrte, 7, device_id, Request("GetIDCode", "", 42)});
  EXPECT_EQ(sim_->Stop(), 0) << "SIGTERM with a reply under way";
}

// The raw console of the tool sends a request without line end; through adb
// it is answered after the same quiet time as on the TCP port.
TEST_F(AdbEndpointTest, RequestWithoutLineEndIsAnsweredAfterQuietTime) {
  Start({"--service-enabled", "--unterminated-ms", "300"});
  RawHost host;
  ASSERT_TRUE(host.Connect(sim_->adbPort()));
  ASSERT_TRUE(host.Handshake());
  host.Send({adb::kOpen, 9, 0, std::string("tcp:9000\0", 9)});
  const std::optional<adb::Message> opened = host.Receive();
  ASSERT_TRUE(opened && opened->command == adb::kOkay) << Describe(opened);

  const auto start = testing::Clock::now();
  host.Send({adb::kWrte, 9, opened->arg0, R"({"method":"GetIDCode","seq":5})"});
  const std::optional<adb::Message> ack = host.Receive();
  ASSERT_TRUE(ack && ack->command == adb::kOkay) << Describe(ack);
  const std::optional<adb::Message> reply = host.Receive();
  ASSERT_TRUE(reply && reply->command == adb::kWrte) << Describe(reply);
  EXPECT_GE(testing::MsSince(start), 250);
  EXPECT_NE(reply->payload.find("\"seq\":5"), std::string::npos) << reply->payload;
  EXPECT_EQ(Stats()["unterminated"], 1);
}

// Checksums are checked only while the agreed version asks for them; a
// broken header ends the transport.
TEST_F(AdbEndpointTest, TransportChecks) {
  Start({});
  const adb::Message open{adb::kOpen, 3, 0, std::string("shell:echo ok\0", 14)};
  const std::uint32_t right = adb::Checksum(open.payload);
  struct Case {
    const char* name;
    std::uint32_t version;
    std::string bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"OldVersionRightChecksum", adb::kVersionMin, Raw(open, right), true},
      {"OldVersionWrongChecksum", adb::kVersionMin, Raw(open, right + 1), false},
      {"NewVersionNoChecksum", adb::kVersionSkipChecksum, Raw(open, 0), true},
      {"BadMagic", adb::kVersionSkipChecksum, Raw(open, 0, adb::kOpen), false},
      // Refused from the header alone.
      {"PayloadOverTheMaximum", adb::kVersionSkipChecksum,
       Raw({adb::kWrte, 3, 1, std::string(adb::kDeviceMaxPayload + 1, 'x')}, 0)
           .substr(0, adb::kHeaderSize),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHost host;
    ASSERT_TRUE(host.Connect(sim_->adbPort()));
    ASSERT_TRUE(host.Handshake(c.version));
    host.SendBytes(c.bytes);
    const std::optional<adb::Message> reply = host.Receive();
    if (c.accepted) {
      EXPECT_TRUE(reply && reply->command == adb::kOkay) << Describe(reply);
    } else {
      EXPECT_FALSE(reply) << Describe(reply);
      EXPECT_TRUE(host.closed()) << "the transport should have been dropped";
    }
  }
}

}  // namespace
}  // namespace recsim
