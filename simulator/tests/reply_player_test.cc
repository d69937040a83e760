// SPDX-License-Identifier: Apache-2.0
#include "reply_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace recsim {
namespace {

// Drives the reply player with hand-fed bytes and an output that only records, so reply timing,
// splitting and closing can be checked without a socket. Start() builds a service with the chosen
// misbehaviour and a player on one of its sessions; Feed() then passes in requests, and timers
// advance only while a test runs the io_context. The request text has no line end, so each test
// decides whether to add one.
const char kGetIdCode[] = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":12}";

// Records what the player hands out; a piece counts as sent at once.
class RecordingOutput : public ReplyOutput {
 public:
  // The piece is stored before sent() is called, since that callback runs inside this call and may
  // lead straight to the next piece; the order in the vector stays the sending order.
  void SendPiece(std::string piece, std::function<void()> sent) override {
    pieces.push_back(std::move(piece));
    sent();
  }
  void CloseOutput() override { ++closes; }
  // Nothing needs holding: the fixture owns the output and declares it before the player, so it is
  // destroyed after it.
  std::shared_ptr<void> KeepAlive() override { return nullptr; }

  std::string All() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
  }

  std::vector<std::string> pieces;
  int closes = 0;
};

class ReplyPlayerTest : public ::testing::Test {
 protected:
  // The service must have started before a session is opened on it, and the player comes last
  // because it takes that session.
  void Start(Misbehaviour misbehaviour, int unterminated_ms = 0) {
    ServiceOptions options;
    options.misbehaviour = std::move(misbehaviour);
    service_ = std::make_unique<CommandService>(store_, options);
    std::string error;
    ASSERT_TRUE(service_->Start(&error)) << error;
    player_ = std::make_unique<ReplyPlayer>(io_.get_executor(), service_->OpenSession(),
                                            unterminated_ms, output_);
  }

  // Runs the timers for a while.
  void RunFor(int ms) {
    // An io_context that ran out of work stays stopped, and run_for would return at once without
    // the restart.
    io_.restart();
    io_.run_for(std::chrono::milliseconds(ms));
  }

  // Runs the timers until this many pieces are out (at most 5 s).
  void RunUntilPieces(std::size_t count) {
    // The deadline turns a piece that never comes into a failed assertion in the test instead of a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    io_.restart();
    while (output_.pieces.size() < count && std::chrono::steady_clock::now() < deadline) {
      io_.run_one_for(std::chrono::milliseconds(10));
    }
  }

  asio::io_context io_;
  StateStore store_;
  std::unique_ptr<CommandService> service_;
  RecordingOutput output_;
  std::unique_ptr<ReplyPlayer> player_;
};

TEST_F(ReplyPlayerTest, PiecesAreEvenSharesWithTheFirstOnesLonger) {
  for (int pieces : {1, 3, 7}) {
    SCOPED_TRACE(pieces);
    // Clears the pieces and the close count of the previous round.
    output_ = RecordingOutput();
    Misbehaviour misbehaviour;
    misbehaviour.reply_pieces = pieces;
    misbehaviour.piece_gap_ms = 1;
    Start(misbehaviour);
    player_->Feed(std::string(kGetIdCode) + "\n");
    RunUntilPieces(pieces);
    ASSERT_EQ(output_.pieces.size(), static_cast<std::size_t>(pieces));
    const std::size_t size = output_.All().size();
    for (std::size_t k = 0; k < output_.pieces.size(); ++k) {
      // The remainder goes one byte each to the first pieces: 10 bytes in 3 pieces give 4, 3 and
      // 3.
      EXPECT_EQ(output_.pieces[k].size(), size / pieces + (k < size % pieces ? 1 : 0)) << k;
    }
    EXPECT_EQ(output_.closes, 0);
  }
}

TEST_F(ReplyPlayerTest, MorePiecesThanBytesSendsOneByteEach) {
  Misbehaviour misbehaviour;
  // Without the length prefix the whole reply is these 3 bytes, fewer than the 10 pieces asked
  // for.
  misbehaviour.reply_raw = "abc";
  misbehaviour.no_prefix = true;
  misbehaviour.reply_pieces = 10;
  misbehaviour.piece_gap_ms = 1;
  Start(misbehaviour);
  player_->Feed(std::string(kGetIdCode) + "\n");
  RunUntilPieces(3);
  // Long enough at a 1 ms gap for surplus or empty pieces to show up.
  RunFor(20);
  EXPECT_EQ(output_.pieces, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ReplyPlayerTest, RepliesKeepTheOrderOfTheRequestsAcrossTheDelay) {
  Misbehaviour misbehaviour;
  misbehaviour.reply_delay_ms = 30;
  // Only the first request is delayed, so the second reply could overtake it if the player did not
  // queue them.
  misbehaviour.only_methods = {"GetIDCode"};
  Start(misbehaviour);
  player_->Feed(std::string(kGetIdCode) + "\n{\"method\":\"GetBattery\",\"request\":true,\"seq\":13}\n");
  EXPECT_TRUE(output_.pieces.empty()) << "the second reply waits for the delayed first";
  RunUntilPieces(2);
  ASSERT_EQ(output_.pieces.size(), 2u);
  EXPECT_NE(output_.pieces[0].find("GetIDCode"), std::string::npos);
  EXPECT_NE(output_.pieces[1].find("GetBattery"), std::string::npos);
}

TEST_F(ReplyPlayerTest, CloseInsteadDropsTheRepliesAfterIt) {
  Misbehaviour misbehaviour;
  misbehaviour.close_instead = true;
  misbehaviour.only_methods = {"GetIDCode"};
  Start(misbehaviour);
  // Both requests arrive in one Feed, so the second is already in hand when the first one closes
  // the output.
  player_->Feed(std::string(kGetIdCode) + "\n{\"method\":\"GetBattery\",\"request\":true,\"seq\":13}\n");
  RunFor(50);
  EXPECT_TRUE(output_.pieces.empty());
  EXPECT_EQ(output_.closes, 1);
}

TEST_F(ReplyPlayerTest, SilenceSendsNothingAndTheEndOfInputCloses) {
  Misbehaviour misbehaviour;
  misbehaviour.silent = true;
  Start(misbehaviour);
  player_->Feed(std::string(kGetIdCode) + "\n");
  RunFor(20);
  EXPECT_TRUE(output_.pieces.empty());
  EXPECT_EQ(output_.closes, 0);
  player_->EndOfInput();
  EXPECT_EQ(output_.closes, 1);
}

TEST_F(ReplyPlayerTest, RequestWithoutLineEndIsAnsweredAfterTheQuietTime) {
  // Quiet time of 20 ms: input left without a line end for that long is taken as a whole request.
  Start(Misbehaviour(), 20);
  player_->Feed(kGetIdCode);
  EXPECT_TRUE(output_.pieces.empty());
  RunUntilPieces(1);
  ASSERT_EQ(output_.pieces.size(), 1u);
  EXPECT_NE(output_.pieces[0].find("GetIDCode"), std::string::npos);
}

TEST_F(ReplyPlayerTest, RequestWithoutLineEndWaitsForTheEndOfInputWhenNoQuietTime) {
  // Zero turns the quiet time off, so only a line end or the end of input completes the request.
  Start(Misbehaviour(), 0);
  player_->Feed(kGetIdCode);
  RunFor(50);
  EXPECT_TRUE(output_.pieces.empty());
  player_->EndOfInput();
  RunUntilPieces(1);
  ASSERT_EQ(output_.pieces.size(), 1u);
  EXPECT_EQ(output_.closes, 1) << "the output closes once the last reply is out";
}

TEST_F(ReplyPlayerTest, StopDuringTheDelaySendsNothing) {
  Misbehaviour misbehaviour;
  misbehaviour.reply_delay_ms = 20;
  Start(misbehaviour);
  player_->Feed(std::string(kGetIdCode) + "\n");
  player_->Stop();
  // Well past the 20 ms delay, so a timer that survived Stop() would have sent its reply by now.
  // Stop() does not close the output either.
  RunFor(100);
  EXPECT_TRUE(output_.pieces.empty());
  EXPECT_EQ(output_.closes, 0);
}

}  // namespace
}  // namespace recsim
