// SPDX-License-Identifier: Apache-2.0
// Reading one reply: the two prefix bytes dropped, the 1024-byte read, the
// remainder left for the next read, pieces gathered within the wait. The
// waits that run out are unit tests on a fake clock
// (tests/unit/login_reply_test.cc).
#include <gtest/gtest.h>

#include <cstring>

#include "link_fixture.h"

namespace velkor::testing {
namespace {

constexpr char kProbe[] = "{\"method\":\"Probe\",\"request\":true,\"seq\":1}\n";

// A JSON reply text that makes a reply of exactly size bytes with its prefix.
std::string ReplyOfSize(int size) {
  std::string head = "{\"errCode\":200,\"pad\":\"";
  return head + std::string(static_cast<size_t>(size) - 2 - head.size() - 2, 'x') + "\"}";
}

class ReceiveTest : public LinkTest {
 protected:
  // Logs in against a simulator whose replies to "Probe" follow options,
  // then sends one probe.
  void LoginAndProbe(std::vector<std::string> options) {
    options.insert(options.end(), {"--only-method", "Probe"});
    sim_ = StartSim(options);
    lib_ = MakeLibrary();
    uint16_t retCode = 0;
    ASSERT_EQ(lib_->InitDevice("123456", &retCode), 1);
    ASSERT_GT(lib_->SendMsg(kProbe, static_cast<int>(sizeof kProbe - 1)), 0);
  }

  // Receives into a buffer filled with marks, so untouched bytes show.
  int Receive(std::string& buffer) {
    buffer.assign(1100, '\x7f');
    return lib_->RecvMsg(buffer.data());
  }

  static size_t Copied(const std::string& buffer) { return buffer.find('\x7f'); }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<Library> lib_;
};

TEST_F(ReceiveTest, WholeRepliesGiveTheCountReadAndDropTwoBytes) {
  for (int size : {40, 60, 1024}) {
    SCOPED_TRACE(size);
    LoginAndProbe({"--reply-raw", ReplyOfSize(size)});
    std::string buffer;
    EXPECT_EQ(Receive(buffer), size);
    EXPECT_EQ(Copied(buffer), static_cast<size_t>(size - 2));
    EXPECT_EQ(buffer[0], '{');
    EXPECT_EQ(buffer[size - 3], '}');
    sim_.reset();
  }
}

TEST_F(ReceiveTest, LongReplyIsCutAndItsRemainderComesNext) {
  LoginAndProbe({"--reply-raw", ReplyOfSize(1500)});
  std::string first, second;
  EXPECT_EQ(Receive(first), 1024);
  EXPECT_EQ(Copied(first), 1022u);
  EXPECT_EQ(Receive(second), 476);
  EXPECT_EQ(Copied(second), 474u);
  EXPECT_EQ(second[473], '}');
}

TEST_F(ReceiveTest, ReplyInPiecesIsGathered) {
  LoginAndProbe({"--reply-raw", ReplyOfSize(300), "--reply-pieces", "4", "--piece-gap", "200"});
  std::string buffer;
  EXPECT_EQ(Receive(buffer), 300);
  EXPECT_EQ(Copied(buffer), 298u);
  EXPECT_EQ(buffer[297], '}');
}

TEST_F(ReceiveTest, NotJsonReturnsWithoutWaitingForMore) {
  LoginAndProbe({"--reply-raw", "plain words"});
  std::string buffer;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Receive(buffer), 13);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(buffer.substr(0, 11), "plain words");
}

TEST_F(ReceiveTest, ClosedByThePeerGivesZeroAndTouchesNothing) {
  LoginAndProbe({"--close-instead"});
  std::string buffer;
  EXPECT_EQ(Receive(buffer), 0);
  EXPECT_EQ(Copied(buffer), 0u);
}

}  // namespace
}  // namespace velkor::testing
