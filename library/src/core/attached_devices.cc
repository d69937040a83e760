#include "core/attached_devices.h"

#include "base/adb_words.h"
#include "core/fleet_forward.h"

namespace velkor {
namespace {

std::string Where(const AdbPlace& adb) {
  return adb.directory.empty() ? adb.program + " on PATH" : adb.directory + "/" + adb.program;
}

// What an awaited run of adb came to: its output, or why there is none.
Result<std::string> Awaited(platform::Env& env, const AdbPlace& adb, const std::string& line,
                            std::chrono::milliseconds limit) {
  std::string output;
  platform::LaunchOutcome run = env.RunProgramCapturingOutput({adb.directory, adb.program, line}, limit, &output);
  if (!run.started()) return Status::Failure(Cause::kAdbMissing, "adb could not be started (" + Where(adb) + ")");
  if (run.kind != platform::LaunchOutcome::Kind::kExited) {
    return Status::Failure(Cause::kTimedOut, "adb " + line + " did not end within " +
                                                 std::to_string(limit.count() / 1000) + " s");
  }
  if (run.exitCode != 0) {
    std::string said = TrimAdbWords(output);
    return Status::Failure(CauseOfAdbWords(said, Cause::kAdbFailed), "adb " + line + " ended with status " +
                                                                         std::to_string(run.exitCode) +
                                                                         (said.empty() ? "" : ": " + said));
  }
  return output;
}

}  // namespace

Result<std::vector<ListedDevice>> ListAttachedDevices(platform::Env& env, const AdbPlace& adb,
                                                      std::chrono::milliseconds limit) {
  Result<std::string> output = Awaited(env, adb, "devices -l", limit);
  if (!output.ok()) return output.status();
  if (output->find(kListingHeaderMark) == std::string::npos) {
    return Status::Failure(Cause::kReplyMalformed, "adb devices printed no list of devices (" + Where(adb) + ")");
  }
  return ParseDeviceStates(output.value());
}

Status RemoveForward(platform::Env& env, const AdbPlace& adb, const std::string& serial, std::uint16_t port,
                     std::chrono::milliseconds limit) {
  Result<std::string> output = Awaited(env, adb, FleetRemoveLine(serial, port), limit);
  return output.ok() ? Status::Ok() : output.status();
}

}  // namespace velkor
