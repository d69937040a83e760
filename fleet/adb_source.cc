// SPDX-License-Identifier: Apache-2.0
#include "fleet/adb_source.h"

#include "core/adb_server_client.h"
#include "core/attached_devices.h"
#include "core/device_link.h"
#include "fleet/forward_registry.h"

namespace velkor::fleet {
namespace {

class AdbSource : public RecorderSource {
 public:
  AdbSource(platform::Env& env, AdbPlace adb) : env_(env), adb_(std::move(adb)) {}

  Result<std::vector<ListedDevice>> ListAttached() override { return ListAttachedDevices(env_, adb_, kBridgeWait); }

  std::unique_ptr<Recorder> NewRecorder(const std::string& serial) override {
    auto session = std::make_unique<RecorderSession>(env_, adb_, serial, FleetFeatures());
    session->SetForwardWatcher(&forwards_);
    session->UseAdbServer(AdbServerPort(env_));
    return session;
  }

  void RemoveAllForwards() override {
    // A forward adb is making now ends within the session's own bound.
    auto held = forwards_.CloseAndTake(kDeviceReadyWait + kBridgeWait);
    // A recorder that has gone took its forwards with it: nothing is left
    // to do about a removal that fails.
    for (const auto& [port, serial] : held) (void)RemoveForward(env_, adb_, serial, port, kBridgeWait);
  }

 private:
  platform::Env& env_;
  const AdbPlace adb_;
  ForwardRegistry forwards_;
};

}  // namespace

std::unique_ptr<RecorderSource> MakeAdbSource(platform::Env& env, AdbPlace adb) {
  return std::make_unique<AdbSource>(env, std::move(adb));
}

}  // namespace velkor::fleet
