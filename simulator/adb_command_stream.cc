// SPDX-License-Identifier: Apache-2.0
// "tcp:9000": one session of the command service on a bridge stream.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "adb_streams.h"
#include "reply_player.h"

namespace recsim {
namespace {

class CommandStream : public AdbStream, private ReplyOutput {
 public:
  CommandStream(AdbConnection& connection, std::uint32_t local_id,
                std::uint32_t remote_id)
      : AdbStream(connection, local_id, remote_id),
        player_(connection.executor(),
                connection.device().service().OpenSession(),
                connection.device().options().unterminated_ms, *this) {}

  void OnData(std::string_view bytes) override { player_.Feed(bytes); }

 private:
  void OnEnd() override { player_.Stop(); }

  // A piece only joins the stream's queue: it is out as far as the player
  // is concerned, and the flow control sends it in its own WRTE.
  void SendPiece(std::string piece, std::function<void()> sent) override {
    Write(std::move(piece));
    sent();
  }
  void CloseOutput() override { Close(); }
  std::shared_ptr<void> KeepAlive() override { return shared_from_this(); }

  ReplyPlayer player_;
};

}  // namespace

std::shared_ptr<AdbStream> MakeCommandStream(AdbConnection& connection,
                                             std::uint32_t local_id,
                                             std::uint32_t remote_id) {
  return std::make_shared<CommandStream>(connection, local_id, remote_id);
}

}  // namespace recsim
