/*
 * Puts adb and the core's recorder sessions behind the CLI's fleet and session interfaces.
 * AdbFleet runs adb to list the recorders and makes one AdbSession per serial; a session passes
 * each call to its core session and translates records, results and statuses on the way. The
 * sessions all refer to the fleet's one ForwardRegistry, which RemoveAllForwards empties, so the
 * fleet must outlive its sessions.
 */
#include "adb_fleet.h"

#include "adb_output.h"
#include "core/adb_server_client.h"
#include "core/fleet_forward.h"
#include "forward_registry.h"

namespace velkorctl {
namespace {

// The braces fill the target by position, not by name, so the order of these five fields must
// match the declaration of the struct returned, here and in FromCore.
velkor::Record ToCore(const Record& r) { return {r.serial, r.user_no, r.user_name, r.unit_no, r.unit_name}; }
Record FromCore(const velkor::Record& r) { return {r.serial, r.user_no, r.user_name, r.unit_no, r.unit_name}; }

// A failure keeps only the core's message; its cause is dropped. convert runs on success alone,
// since a failed result has no value to convert. T is named by each caller because it cannot be
// deduced from the arguments.
template <typename T, typename U, typename Convert>
Outcome<T> Carry(const velkor::Result<U>& result, Convert convert) {
  if (!result.ok()) return Status::Failed(result.status().message());
  return convert(result.value());
}

Status Carry(const velkor::Status& result) {
  return result.ok() ? Status::Ok() : Status::Failed(result.message());
}

class AdbSession : public RecorderSession {
 public:
  AdbSession(velkor::platform::Env& env, const velkor::AdbPlace& adb, std::string serial,
             ForwardRegistry& forwards)
      : core_(env, adb, std::move(serial), velkor::FleetFeatures()) {
    // The core session is handed a pointer, so the registry must live as long as this session
    // does.
    core_.SetForwardWatcher(&forwards);
    core_.UseAdbServer(velkor::AdbServerPort(env));
  }
  // A session dropped on an early return is closed too; after an explicit Close the core's Close
  // is called a second time.
  ~AdbSession() override { Close(); }

  Status Open() override { return Carry(core_.Open()); }
  Status Login(const std::string& password) override { return Carry(core_.Login(password)); }
  Outcome<std::string> IdCode() override {
    return Carry<std::string>(core_.IdCode(), [](const std::string& s) { return s; });
  }
  Outcome<Record> ReadRecord() override { return Carry<Record>(core_.ReadRecord(), FromCore); }
  Status WriteRecord(const Record& record) override { return Carry(core_.WriteRecord(ToCore(record))); }
  Status SyncClock() override { return Carry(core_.SyncClock()); }
  Status SwitchToUdisk() override { return Carry(core_.SwitchToUdisk()); }
  Outcome<Resolution> ReadResolution() override {
    return Carry<Resolution>(core_.ReadResolution(),
                             [](const std::pair<int, int>& r) { return Resolution{r.first, r.second}; });
  }
  Outcome<int> ReadBattery() override {
    return Carry<int>(core_.ReadBattery(), [](int b) { return b; });
  }
  Outcome<std::string> Exchange(const std::string& message) override {
    return Carry<std::string>(core_.Exchange(message), [](const std::string& s) { return s; });
  }
  void Close() override { core_.Close(); }

 private:
  velkor::RecorderSession core_;
};

class AdbFleet : public RecorderFleet {
 public:
  AdbFleet(velkor::platform::Env& env, const AdbProgram& adb) : env_(env), adb_{adb.directory, adb.program} {}

  Outcome<std::vector<AttachedRecorder>> ListAttached() override {
    std::string output;
    velkor::platform::LaunchOutcome run = Run("devices", &output);
    std::string where = adb_.directory.empty() ? adb_.program + " on PATH" : adb_.directory + "/" + adb_.program;
    if (!run.started()) return Status::Failed("adb could not be started (" + where + "; give its place with --adb PATH)");
    if (run.kind != velkor::platform::LaunchOutcome::Kind::kExited) {
      return Status::Failed("adb devices did not end within " + std::to_string(velkor::kBridgeWait.count()) + " s");
    }
    std::optional<std::vector<AttachedRecorder>> list = ParseAdbDevices(output);
    // Both signs are needed: output without the header line is no list, and a nonzero status
    // spoils even a list that parsed. A list with no recorders passes as an empty vector.
    if (!list || run.exitCode != 0) {
      return Status::Failed("adb devices failed (status " + std::to_string(run.exitCode) + ")");
    }
    return *list;
  }

  std::unique_ptr<RecorderSession> NewSession(const std::string& serial) override {
    return std::make_unique<AdbSession>(env_, adb_, serial, forwards_);
  }

  void RemoveAllForwards() override {
    std::string ignored;
    // A forward adb is making now ends within the session's own bound.
    auto held = forwards_.CloseAndTake(velkor::kDeviceReadyWait + velkor::kBridgeWait);
    // Each removal is best effort: its outcome and output are dropped, so one that fails does not
    // keep the others from being tried.
    for (const auto& [port, serial] : held) Run(velkor::FleetRemoveLine(serial, port), &ignored);
  }

 private:
  // Each adb run of the fleet itself goes through here and so shares the limit of kBridgeWait.
  velkor::platform::LaunchOutcome Run(const std::string& argumentLine, std::string* output) {
    return env_.RunProgramCapturingOutput({adb_.directory, adb_.program, argumentLine}, velkor::kBridgeWait, output);
  }

  velkor::platform::Env& env_;
  velkor::AdbPlace adb_;
  ForwardRegistry forwards_;
};

}  // namespace

std::unique_ptr<RecorderFleet> MakeAdbFleet(velkor::platform::Env& env, const AdbProgram& adb) {
  return std::make_unique<AdbFleet>(env, adb);
}

}  // namespace velkorctl
