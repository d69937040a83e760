// SPDX-License-Identifier: Apache-2.0
#include "reply_player.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace recsim {

// Queues the session's reply plans and plays them one at a time: Pump takes the next, After waits,
// Act sends or closes, and Done returns to Pump. busy_ keeps a second reply from starting
// meanwhile. The state has no lock, so calls and timer handlers must not run concurrently.
ReplyPlayer::ReplyPlayer(const asio::any_io_executor& executor,
                         std::unique_ptr<CommandService::Session> session,
                         int unterminated_ms, ReplyOutput& output)
    : session_(std::move(session)),
      output_(output),
      reply_timer_(executor),
      idle_timer_(executor),
      unterminated_ms_(unterminated_ms) {}

void ReplyPlayer::Feed(std::string_view bytes) {
  if (stopped_) return;
  Enqueue(session_->Feed(bytes));
  // Makes an idle wait from an earlier read stale, even one whose handler is already queued. With
  // 300 ms, bytes at 0 and 200 that still wait are answered at 500, not 300.
  ++generation_;
  if (unterminated_ms_ > 0 && session_->WaitingUnterminated()) ArmIdle();
  Pump();
}

void ReplyPlayer::EndOfInput() {
  if (stopped_) return;
  input_ended_ = true;
  idle_timer_.cancel();
  // Runs after input_ended_ is set, so Pump closes the output once this last reply is out.
  Enqueue(session_->TakeUnterminated());
  Pump();
}

void ReplyPlayer::Stop() {
  stopped_ = true;
  queue_.clear();
  reply_timer_.cancel();
  idle_timer_.cancel();
}

void ReplyPlayer::Enqueue(std::vector<ReplyPlan> plans) {
  for (ReplyPlan& plan : plans) queue_.push_back(std::move(plan));
}

void ReplyPlayer::ArmIdle() {
  auto keep = output_.KeepAlive();
  const std::uint64_t generation = generation_;
  idle_timer_.expires_after(std::chrono::milliseconds(unterminated_ms_));
  idle_timer_.async_wait([this, keep, generation](const asio::error_code& ec) {
    if (ec || stopped_ || generation != generation_) return;
    Enqueue(session_->TakeUnterminated());
    Pump();
  });
}

// Starts the next reply unless one is under way.
void ReplyPlayer::Pump() {
  if (stopped_ || busy_) return;
  if (queue_.empty()) {
    if (input_ended_) output_.CloseOutput();
    return;
  }
  busy_ = true;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  After(current_.delay_ms, [this] { Act(); });
}

void ReplyPlayer::Act() {
  switch (current_.action) {
    case ReplyPlan::Action::kNothing:
      Done();
      return;
    case ReplyPlan::Action::kClose:
      // Stop comes first, so replies queued behind the close are dropped.
      Stop();
      output_.CloseOutput();
      return;
    case ReplyPlan::Action::kSend:
      break;
  }
  const std::size_t size = current_.bytes.size();
  pieces_ = static_cast<std::size_t>(std::max(1, current_.pieces));
  // Keeps pieces from being empty: 5 pieces of 2 bytes become 2.
  if (pieces_ > size) pieces_ = std::max<std::size_t>(1, size);
  piece_ = 0;
  offset_ = 0;
  if (size == 0) {
    Done();
    return;
  }
  SendPiece();
}

// Piece k covers an even share of the bytes; the first ones take one byte
// more when the size does not divide.
void ReplyPlayer::SendPiece() {
  const std::size_t size = current_.bytes.size();
  // 10 bytes in 3 pieces go out as 4, 3 and 3.
  const std::size_t length = size / pieces_ + (piece_ < size % pieces_ ? 1 : 0);
  auto keep = output_.KeepAlive();
  output_.SendPiece(current_.bytes.substr(offset_, length),
                    [this, keep, length] {
                      if (stopped_) return;
                      offset_ += length;
                      if (++piece_ >= pieces_) {
                        Done();
                        return;
                      }
                      After(current_.gap_ms, [this] { SendPiece(); });
                    });
}

void ReplyPlayer::Done() {
  // Must be cleared first, or Pump would return at once.
  busy_ = false;
  Pump();
}

// Without a delay the action runs inside this call. One timer serves both delays and gaps, since
// only one reply is under way.
void ReplyPlayer::After(int delay_ms, std::function<void()> action) {
  if (delay_ms <= 0) {
    action();
    return;
  }
  auto keep = output_.KeepAlive();
  reply_timer_.expires_after(std::chrono::milliseconds(delay_ms));
  reply_timer_.async_wait(
      [this, keep, action = std::move(action)](const asio::error_code& ec) {
        if (!ec && !stopped_) action();
      });
}

}  // namespace recsim
