// SPDX-License-Identifier: Apache-2.0
// The link against a hostile peer, on a fake environment: bytes that were
// already waiting before a request, replies to other requests, a peer that
// stops reading, an oversize reply, and a console that prints without end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/console_runner.h"
#include "core/record_operations.h"
#include "core/request.h"
#include "link_fake_fixture.h"

namespace velkor::testing {
namespace {

using std::chrono::milliseconds;

// Builds an accepted reply tagged with a sequence number, so a test that sees it refused knows
// errCode was not the reason. An empty dataJson leaves the data member out: WithSeq(7) gives
// {"errCode":200,"seq":7}.
std::string WithSeq(int seq, const std::string& dataJson = "") {
  std::string data = dataJson.empty() ? "" : "\"data\":" + dataJson + ",";
  return "{" + data + "\"errCode\":200,\"seq\":" + std::to_string(seq) + "}";
}

class LinkFaultTest : public FakeLinkTest {
 protected:
  struct Outcome {
    int result;
    uint16_t retCode;
    std::string idCode;
  };

  // The answer is queued before InitDevice because the login consumes it. It has no seq and is
  // still accepted, so a missing seq alone does not disqualify a reply.
  void SetUp() override {
    env_.SetAcceptConnects(true);
    env_.QueueAnswer(Framed(R"({"errCode":200})"));
    lib_ = MakeLibrary(Variant::kEarly);
    uint16_t retCode = 0;
    ASSERT_EQ(lib_->InitDevice("123456", &retCode), 1);
    loggedInAt_ = env_.Elapsed();
  }
  // The seq the next request carries (the fake clock's second does not move
  // within a test).
  int NextSeq() { return NextSequenceNumber(env_.UtcSeconds()); }
  Outcome IdCode() {
    char idCode[64] = {};
    uint16_t retCode = 0;
    // ok() becomes 1 or 0 here, in a statement of its own so that the call has filled idCode and
    // retCode before the return copies them.
    unsigned char result = GetIdCode(lib_->link(), idCode, &retCode).ok();
    return {result, retCode, idCode};
  }

  std::unique_ptr<Library> lib_;
  milliseconds loggedInAt_{0};
};

TEST_F(LinkFaultTest, ReplyWaitingBeforeTheRequestIsNeverTakenForItsReply) {
  // A late reply of an earlier call, or a stray frame, then no answer.
  for (const std::string& waiting : {WithSeq(NextSeq() + 1), std::string(R"({"errCode":200})")}) {
    SCOPED_TRACE(waiting);
    // QueueReply puts the frame on the link before the request exists, while QueueAnswer holds it
    // for the request. The second frame has no seq to mismatch, so only its early arrival can rule
    // it out.
    env_.QueueReply(Framed(waiting));
    auto before = env_.Elapsed();
    Outcome outcome = IdCode();
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.retCode, 2);
    EXPECT_EQ(env_.Elapsed() - before, kReplyWait);
  }
}

TEST_F(LinkFaultTest, ReplyToAnotherRequestIsSkippedWithinTheSameWait) {
  int seq = NextSeq();
  // The mismatched reply comes first, so taking whichever reply arrives first would return LATE.
  env_.QueueAnswer({Framed(WithSeq(seq + 1, R"({"IDCode":"LATE"})")), Framed(WithSeq(seq, R"({"IDCode":"OURS"})"))});
  Outcome outcome = IdCode();
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.idCode, "OURS");
}

TEST_F(LinkFaultTest, OnlyRepliesToAnotherRequestFailTheCallAtTheEndOfTheWait) {
  env_.QueueAnswer(Framed(WithSeq(NextSeq() + 1, R"({"IDCode":"LATE"})")));
  auto before = env_.Elapsed();
  Outcome outcome = IdCode();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.retCode, 2);
  // Exact equality shows that skipping a reply neither ends the wait early nor starts it again.
  EXPECT_EQ(env_.Elapsed() - before, kReplyWait);
}

TEST_F(LinkFaultTest, PassThroughSendDiscardsWhatWaitsAndReceiveGetsOnlyTheAnswer) {
  env_.QueueReply(Framed(R"({"errCode":200,"stale":1})"));
  const std::string answer = R"({"errCode":200,"fresh":1})";
  env_.QueueAnswer(Framed(answer));
  const std::string request = "{\"method\":\"GetIDCode\"}\n";
  EXPECT_EQ(lib_->SendMsg(request.c_str(), static_cast<int32_t>(request.size())),
            static_cast<int32_t>(request.size()));
  std::string buffer(1100, '\0');
  // The count includes the two prefix bytes, although only the text after them reaches the buffer.
  EXPECT_EQ(lib_->RecvMsg(buffer.data()), static_cast<int32_t>(answer.size() + 2));
  EXPECT_EQ(buffer.c_str(), answer);
}

TEST_F(LinkFaultTest, PassThroughReceiveStillDeliversALongReplysRemainder) {
  // The text is 22 + 1400 + 2 = 1424 characters, 1426 bytes once framed. The first receive takes
  // 1024 and the second the remaining 402, so a receive, unlike a send, must not discard waiting
  // bytes.
  const std::string text = "{\"errCode\":200,\"pad\":\"" + std::string(1400, 'x') + "\"}";
  env_.QueueReply(Framed(text));
  std::string buffer(1100, '\0');
  EXPECT_EQ(lib_->RecvMsg(buffer.data()), 1024);
  buffer.assign(1100, '\0');
  EXPECT_EQ(lib_->RecvMsg(buffer.data()), static_cast<int32_t>(text.size() + 2 - 1024));
}

TEST_F(LinkFaultTest, PeerThatStopsReadingFailsTheSendAtItsBound) {
  // Writing is blocked only now, since the login in SetUp has to go out first.
  env_.SetWritable(false);
  auto before = env_.Elapsed();
  const std::string message(4 << 20, 'x');
  EXPECT_LT(lib_->SendMsg(message.data(), static_cast<int32_t>(message.size())), 0);
  EXPECT_EQ(env_.Elapsed() - before, kSendWait);
  before = env_.Elapsed();
  Outcome outcome = IdCode();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.retCode, 2);
  // One send bound and no reply wait on top: a request that failed to go out must not be waited
  // on.
  EXPECT_EQ(env_.Elapsed() - before, kSendWait);
  EXPECT_EQ(env_.Requests().size(), 1u);  // the login only
}

TEST_F(LinkFaultTest, OversizeReplyCostsOneCallNotTheNext) {
  // The first text never closes its brackets and the second closes only past the 1024-byte read.
  // Framed they are 1102 and 1426 bytes, so both leave a remainder that the next call must not
  // read as its reply.
  for (const std::string& oversize :
       {std::string(1100, '['), "{\"errCode\":200,\"pad\":\"" + std::string(1400, 'x') + "\"}"}) {
    SCOPED_TRACE(oversize.substr(0, 24));
    env_.QueueAnswer(Framed(oversize));
    EXPECT_EQ(IdCode().result, 0);
    env_.QueueAnswer(Framed(R"({"data":{"IDCode":"NEXT"},"errCode":200})"));
    auto before = env_.Elapsed();
    Outcome outcome = IdCode();
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.idCode, "NEXT");
    // The clock has not moved, so the next call found its answer without waiting.
    EXPECT_EQ(env_.Elapsed(), before);
  }
}

TEST_F(FakeLinkTest, ListingReadsAtMostTheBoundAndEndsTheConsole) {
  // The megabyte of x has no tab or line end, so it never forms a second device line and the count
  // stays at 1.
  env_.SetConsole({true, "List of devices attached\nAAA\tdevice\n" + std::string(1 << 20, 'x'), false});
  auto lib = MakeLibrary();
  char buffer[kOwnListSlots * kDeviceSlotSize] = {};
  char* list = buffer;
  int32_t count = -1;
  EXPECT_EQ(lib->ListDevices(&count, &list), 0);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(buffer, "AAA");
  // Ended at the bound, not at the listing's time limit.
  EXPECT_LT(env_.Elapsed(), milliseconds(1000));
}

}  // namespace
}  // namespace velkor::testing
