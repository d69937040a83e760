// SPDX-License-Identifier: Apache-2.0
#include "fleet/adb_source.h"

#include <atomic>
#include <optional>

#include "core/adb_server_client.h"
#include "core/attached_devices.h"
#include "core/device_link.h"
#include "fleet/forward_notes.h"
#include "fleet/forward_registry.h"

namespace velkor::fleet {
namespace {

class AdbSource : public RecorderSource {
 public:
  AdbSource(platform::Env& env, AdbPlace adb) : env_(env), adb_(std::move(adb)), serverPort_(AdbServerPort(env)) {
    // Without a runtime folder a run works all the same; only the cleanup
    // after a killed run is lost.
    if (Result<std::string> folder = env_.RuntimeFolder(); folder.ok()) {
      notes_.emplace(env_, folder.value());
      forwards_.OnChange([this](const std::map<std::uint16_t, std::string>& held) { notes_->Note(held); });
    }
  }

  Result<std::vector<ListedDevice>> ListAttached() override {
    bool started = false;
    Result<std::vector<ListedDevice>> listed = ListAttachedDevices(env_, adb_, kBridgeWait, &started);
    if (started) startedServer_ = true;
    return listed;
  }

  bool StartedAdbServer() const override { return startedServer_; }

  std::unique_ptr<Recorder> NewRecorder(const std::string& serial) override {
    auto session = std::make_unique<RecorderSession>(env_, adb_, serial, FleetFeatures());
    session->SetForwardWatcher(&forwards_);
    session->UseAdbServer(serverPort_);
    return session;
  }

  std::unique_ptr<RecorderClaims> NewClaims(ClaimOptions options) override {
    return MakeEnvClaims(env_, std::move(options));
  }

  int RemoveForwardsOfDeadRuns() override {
    if (!notes_) return 0;
    return notes_->RemoveLeftByDeadRuns([this](const NotedForward& forward) { return Remove(forward); });
  }

  void RemoveAllForwards() override {
    // A forward adb is making now ends within the session's own bound.
    auto held = forwards_.CloseAndTake(kDeviceReadyWait + kBridgeWait);
    // A recorder that has gone took its forwards with it: nothing is left
    // to do about a removal that fails.
    for (const auto& [port, serial] : held) (void)Remove({serial, port});
    if (notes_) notes_->Note({});
  }

 private:
  Status Remove(const NotedForward& forward) {
    return RemoveForward(env_, adb_, serverPort_, forward.serial, forward.port, kBridgeWait);
  }

  platform::Env& env_;
  const AdbPlace adb_;
  const std::uint16_t serverPort_;
  std::optional<ForwardNotes> notes_;
  ForwardRegistry forwards_;
  std::atomic<bool> startedServer_{false};
};

}  // namespace

std::unique_ptr<RecorderSource> MakeAdbSource(platform::Env& env, AdbPlace adb) {
  return std::make_unique<AdbSource>(env, std::move(adb));
}

}  // namespace velkor::fleet
