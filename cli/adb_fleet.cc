#include "adb_fleet.h"

namespace velkorctl {
namespace {

// Until the core's per-recorder session is there, the fleet reports that it
// cannot reach recorders.
class UnavailableFleet : public RecorderFleet {
 public:
  Outcome<std::vector<AttachedRecorder>> ListAttached() override {
    return Status::Failed("reaching recorders through adb is not built yet");
  }
  std::unique_ptr<RecorderSession> NewSession(const std::string&) override { return nullptr; }
  void RemoveAllForwards() override {}
};

}  // namespace

std::unique_ptr<RecorderFleet> MakeAdbFleet(const AdbProgram&) { return std::make_unique<UnavailableFleet>(); }

}  // namespace velkorctl
