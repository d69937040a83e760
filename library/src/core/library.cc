#include "core/library.h"

#include <cstring>
#include <vector>

#include "core/bridge_commands.h"
#include "core/console_runner.h"
#include "core/diagnostics.h"
#include "core/exchange.h"
#include "core/result_codes.h"
#include "platform/platform.h"
#include "base/command_line.h"

namespace velkor {

std::optional<std::string> EarlyLoginPassword(const char* environmentValue, const std::string& buildDefault) {
  std::string password = environmentValue != nullptr ? environmentValue : buildDefault;
  if (password.size() != 6) return std::nullopt;
  for (char c : password) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return password;
}

Library::Library(platform::Env& env, Variant variant, std::string earlyPasswordDefault)
    : env_(env),
      features_(FeaturesOf(variant)),
      earlyPasswordDefault_(std::move(earlyPasswordDefault)),
      sockets_(env.StartSocketLayer()),
      session_(env, features_) {
  if (!sockets_->started()) WriteDiagnostic(env_, kSocketLayerError);
  link().StartKeepAlive();
}

Library::Library(Variant variant, std::string earlyPasswordDefault)
    : Library(platform::DefaultEnv(), variant, std::move(earlyPasswordDefault)) {}

void Library::Unload() {
  sockets_->Shutdown();
  link().Stop(features_.keepAlive ? kUnloadPause : std::chrono::milliseconds(0));
}

void Library::UnloadAtProcessEnd() {
  sockets_->Shutdown();
  if (features_.keepAlive) env_.SleepFor(kUnloadPause);
  link().CloseAtProcessEnd();
}

unsigned char Library::InitDevice(const char* password, uint16_t* retCode) {
  if (retCode == nullptr) return 0;
  if (password == nullptr) return Refuse(retCode, kCommonCodes).ok();
  *retCode = kCommonCodes.failure;

  std::string loginPassword = password;
  if (features_.fixedLoginPassword) {
    // A password setting that is not six digits is refused before anything
    // starts, rather than sent.
    std::optional<std::string> setting = env_.GetVariable(kEarlyPasswordVariable);
    auto configured = EarlyLoginPassword(setting ? setting->c_str() : nullptr, earlyPasswordDefault_);
    if (!configured) return 0;
    loginPassword = *configured;
  }

  link().LocateDirectories();
  if (!link().ConnectDevice()) return 0;

  Json::Value data(Json::objectValue);
  data["IDCode"] = loginPassword;
  Result<Json::Value> reply = Exchange(link(), "Init_Device", data);
  if (reply.ok()) {
    *retCode = kCommonCodes.success;
    return 1;
  }
  // A login that went out and was refused or went unanswered ends the
  // connection in the builds that do so; one that never went out, or whose
  // reply was not JSON, leaves it as it is.
  Cause cause = reply.status().cause();
  if (features_.disconnectAfterFailedLogin && (cause == Cause::kNoReply || cause == Cause::kRefusedByRecorder)) {
    link().DisconnectDevice();
  }
  return 0;
}

unsigned char Library::ReleaseDevice() {
  link().DisconnectDevice();
  return 0;
}

unsigned char Library::ListDevices(std::int32_t* count, char** deviceList) {
  auto deadline = env_.SteadyNow() + kListingTimeLimit;
  if (!features_.listsDevices) {
    // The early build runs the tool's device shell, drains it and keeps
    // nothing: neither argument is touched.
    ConsoleRunner runner(env_, deadline);
    std::string tool = link().toolDirectory() + platform::PathSeparator() + platform::BridgeToolFileName();
    if (runner.StartConsole(JoinCommandLine({tool, "shell"}))) {
      runner.WriteLines("exit\nexit");
      runner.WaitForReader();
      CountConsoleLines([&runner] { return runner.ReadLine(); });
    }
    return 0;
  }
  if (deviceList == nullptr || *deviceList == nullptr || count == nullptr) return 0;

  std::vector<std::string> serials;
  {
    ConsoleRunner runner(env_, deadline);
    if (runner.StartConsole("")) {
      // The tool beside the host program, as the connect would use it.
      std::string tool = LocateHostDirectories(env_).tool + platform::PathSeparator() + platform::BridgeToolFileName();
      runner.WriteLines(platform::ConsoleCommand(tool, "devices"));
      runner.WriteLines("exit\nexit");
      // Past the time limit the console is ended and what was read counts.
      runner.WaitForReader();
      serials = ParseDeviceListing([&runner] { return runner.ReadLine(); });
    }
  }
  // Only the slots filled are written, each up to its terminating zero.
  for (size_t i = 0; i < serials.size(); ++i) {
    std::memcpy(*deviceList + i * kDeviceSlotSize, serials[i].c_str(), serials[i].size() + 1);
  }
  *count = static_cast<std::int32_t>(serials.size());
  return 0;
}

char* Library::ListDevicesIntoOwnList(std::int32_t* count) {
  char* list = deviceList_;
  ListDevices(count, &list);
  return deviceList_;
}

unsigned char Library::SelectDevice(const char* serial) {
  if (!features_.deviceSelection) return 0;
  if (serial == nullptr) return 0;
  std::string text = serial;
  // A serial that does not fit the command lines is refused, not cut: a cut
  // serial would name another device.
  if (text.size() > kLongestSerial) return 0;
  link().SelectDevice(text);
  return 1;
}

std::int32_t Library::SendMsg(const char* data, std::int32_t count) {
  if (count <= 0 || data == nullptr || data[0] == '\0') return 0;
  // What waits now answers nothing the caller is about to ask.
  link().DiscardWaiting();
  return link().Send(data, count);
}

std::int32_t Library::RecvMsg(char* destination) {
  if (destination == nullptr) return 0;
  return link().ReceiveReply(destination);
}

std::optional<platform::LaunchOutcome> Library::Cmd(const char* argumentLine) {
  if (argumentLine == nullptr) return std::nullopt;
  // Not awaited: a copy to the recorder runs on in the background.
  return link().StartBridgeTool(argumentLine);
}

}  // namespace velkor
