// SPDX-License-Identifier: Apache-2.0
// "sync:": the file service of adb_sync.h on a bridge stream.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "adb_streams.h"
#include "adb_sync.h"

namespace recsim {
namespace {

// Connects one host stream to an adb::SyncSession: the bytes of each WRTE go into Feed, the
// replies go back through Write, and a false result closes the stream. Finished and failed pushes
// are counted on the command service. The session's callbacks keep a pointer or reference to that
// service, so it must outlive the stream.
class SyncStream : public AdbStream {
 public:
  SyncStream(AdbConnection& connection, std::uint32_t local_id,
             std::uint32_t remote_id)
      : AdbStream(connection, local_id, remote_id),
        sync_([service = &connection.device().service()] {
                return service->StorageDir();
              },
              Events(connection.device().service())) {}

  void OnData(std::string_view bytes) override {
    std::string out;
    const bool open = sync_.Feed(bytes, &out);
    // Queued before Close, so that a last FAIL reply still goes out ahead of the CLSE.
    Write(std::move(out));
    if (!open) Close();
  }

 private:
  static adb::SyncEvents Events(CommandService& service) {
    adb::SyncEvents events;
    events.pushed = [&service](const std::filesystem::path&) {
      service.CountAdb(AdbEvent::kPush);
    };
    events.push_failed = [&service](const std::string& message) {
      std::cerr << "recorder-sim: adb push refused: " << message << std::endl;
      service.CountAdb(AdbEvent::kPushFailure);
    };
    return events;
  }

  adb::SyncSession sync_;
};

}  // namespace

std::shared_ptr<AdbStream> MakeSyncStream(AdbConnection& connection,
                                          std::uint32_t local_id,
                                          std::uint32_t remote_id) {
  return std::make_shared<SyncStream>(connection, local_id, remote_id);
}

}  // namespace recsim
