// SPDX-License-Identifier: Apache-2.0
// Plays one session's replies as their plans say, for either endpoint (the
// TCP connection and the debug bridge's "tcp:9000" stream): one reply after
// the other in the order of the requests, each after its delay, sent in its
// pieces with the pauses between them, or closing, or staying silent. A
// request that waits without its line end is answered once the input has
// been quiet for the configured time, or when the input ends.
#ifndef RECORDER_SIM_REPLY_PLAYER_H_
#define RECORDER_SIM_REPLY_PLAYER_H_

#include <asio.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_service.h"

namespace recsim {

// Where the replies go: the endpoint that owns the player.
class ReplyOutput {
 public:
  virtual ~ReplyOutput() = default;

  // Sends one piece and calls `sent` once it is out (the endpoint may call
  // it at once when it only queues the piece). Not called again before.
  virtual void SendPiece(std::string piece, std::function<void()> sent) = 0;
  // A plan says close, or the input has ended and every reply is out.
  virtual void CloseOutput() = 0;
  // Keeps the endpoint, and with it the player, alive while a timer runs.
  virtual std::shared_ptr<void> KeepAlive() = 0;
};

class ReplyPlayer {
 public:
  // `unterminated_ms` 0: a request without its line end waits for more
  // bytes or for the end of the input.
  ReplyPlayer(const asio::any_io_executor& executor,
              std::unique_ptr<CommandService::Session> session,
              int unterminated_ms, ReplyOutput& output);
  ReplyPlayer(const ReplyPlayer&) = delete;
  ReplyPlayer& operator=(const ReplyPlayer&) = delete;

  // Bytes as received.
  void Feed(std::string_view bytes);
  // The peer sends nothing more: a request waiting without its line end is
  // answered, and the output closes once every reply is out.
  void EndOfInput();
  // Drops what is still to come and cancels the timers; the output is not
  // used any more. The endpoint calls it when it closes.
  void Stop();

 private:
  void Enqueue(std::vector<ReplyPlan> plans);
  void ArmIdle();
  void Pump();
  void Act();
  void SendPiece();
  void Done();
  void After(int delay_ms, std::function<void()> action);

  std::unique_ptr<CommandService::Session> session_;
  ReplyOutput& output_;
  asio::steady_timer reply_timer_;
  asio::steady_timer idle_timer_;
  const int unterminated_ms_;
  std::deque<ReplyPlan> queue_;
  ReplyPlan current_;
  std::size_t pieces_ = 1;
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;
  std::uint64_t generation_ = 0;  // counts reads, to tell a stale idle timer
  bool busy_ = false;
  bool input_ended_ = false;
  bool stopped_ = false;
};

}  // namespace recsim

#endif  // RECORDER_SIM_REPLY_PLAYER_H_
