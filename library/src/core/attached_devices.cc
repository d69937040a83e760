// SPDX-License-Identifier: Apache-2.0
#include "core/attached_devices.h"

#include "base/adb_words.h"
#include "core/adb_run.h"
#include "core/adb_server_client.h"
#include "core/fleet_forward.h"

namespace velkor {
namespace {

// What an awaited run of adb came to: its output, or why there is none.
Result<std::string> Awaited(platform::Env& env, const AdbPlace& adb, const std::string& line,
                            std::chrono::milliseconds limit) {
  // The limit is passed twice: once to bound the run, once to word the failure if it is reached.
  return JudgeAdbRun(env.RunProgramCapturingOutput({adb.directory, adb.program, line}, limit), "adb " + line, limit);
}

}  // namespace

Result<std::vector<ListedDevice>> ListAttachedDevices(platform::Env& env, const AdbPlace& adb,
                                                      std::chrono::milliseconds limit, bool* serverStarted) {
  const std::string line = "devices -l";
  Result<platform::LaunchOutcome> run = env.RunProgramCapturingOutput({adb.directory, adb.program, line}, limit);
  // Read before the run is judged, so the caller learns of a server start even when the run then
  // fails. A run that could not start sets it to false.
  if (serverStarted != nullptr) {
    *serverStarted = run.ok() && run->errors.find(kAdbServerStartingMark) != std::string::npos;
  }
  Result<std::string> output = JudgeAdbRun(run, "adb " + line, limit);
  if (!output.ok()) return output.status();
  // An exit status of 0 does not prove that a list was printed, so the header is required before
  // parsing.
  if (output->find(kListingHeaderMark) == std::string::npos) {
    return Status::Failure(Cause::kReplyMalformed,
                           "adb devices printed no list of devices (" + AdbPlaceText(adb, env.PathSeparator()) + ")");
  }
  return ParseDeviceStates(output.value());
}

Status RemoveForward(platform::Env& env, const AdbPlace& adb, std::uint16_t serverPort, const std::string& serial,
                     std::uint16_t port, std::chrono::milliseconds limit) {
  AdbServerClient server(env, serverPort, limit);
  Result<std::string> asked = server.RemoveForward(serial, port);
  // Only a refused connection leads on to the adb program. Success and other failures, a timeout
  // among them, are returned as they are.
  if (asked.ok() || asked.status().cause() != Cause::kConnectionRefused) return asked.status();
  // This run gets the full limit again, apart from the time the refused attempt took.
  Result<std::string> output = Awaited(env, adb, FleetRemoveLine(serial, port), limit);
  return output.ok() ? Status::Ok() : output.status();
}

}  // namespace velkor
