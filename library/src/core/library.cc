// SPDX-License-Identifier: Apache-2.0
#include "core/library.h"

#include <cstring>
#include <vector>

#include "base/adb_place.h"
#include "base/command_line.h"
#include "core/bridge_commands.h"
#include "core/console_runner.h"
#include "core/diagnostics.h"
#include "core/exchange.h"
#include "core/result_codes.h"

namespace velkor {
namespace {

// The socket layer held from load to unload; nullptr, with the library's
// diagnostic, when it does not start.
std::unique_ptr<platform::SocketStartup> StartSockets(platform::Env& env) {
  Result<std::unique_ptr<platform::SocketStartup>> started = env.StartSocketLayer();
  if (!started.ok()) {
    WriteDiagnostic(env, kSocketLayerError);
    return nullptr;
  }
  return std::move(started).value();
}

// A login that went out and failed ends the connection (in the builds that
// do so) when it was refused or went unanswered: nothing came within the
// wait, or the connection closed or failed meanwhile. A reply that is not
// JSON leaves the connection as it is.
bool FailedLoginEndsTheConnection(Cause cause) { return cause != Cause::kReplyMalformed; }

}  // namespace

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
      sockets_(StartSockets(env)),
      link_(env, features_, kLocalPort) {
  link().StartKeepAlive();
}

void Library::Unload() {
  if (sockets_) sockets_->Shutdown();
  link().Stop(features_.keepAlive ? kUnloadPause : std::chrono::milliseconds(0));
}

void Library::UnloadAtProcessEnd() {
  if (sockets_) sockets_->Shutdown();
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
  if (!link().ConnectDevice().ok()) return 0;

  Json::Value data(Json::objectValue);
  data["IDCode"] = loginPassword;
  // Sent and awaited apart: a login that never went out leaves the
  // connection as it is, whatever the reason.
  Result<int> sent = SendRequest(link(), "Init_Device", data);
  if (!sent.ok()) return 0;
  Result<Json::Value> reply = AwaitReply(link(), sent.value());
  if (reply.ok()) {
    *retCode = kCommonCodes.success;
    return 1;
  }
  if (features_.disconnectAfterFailedLogin && FailedLoginEndsTheConnection(reply.status().cause())) {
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
    std::string tool = link().toolDirectory() + env_.PathSeparator() + link().toolFileName();
    if (runner.StartConsole(JoinCommandLine({tool, "shell"})).ok()) {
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
    if (runner.StartConsole("").ok()) {
      // The tool beside the host program, as the connect would use it.
      std::string tool = AdbPathBesideProgram(LocateHostDirectories(env_).program, env_.PathSeparator());
      runner.WriteLines(env_.ConsoleCommand(tool, "devices"));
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
  return link().Send(data, static_cast<size_t>(count)).ok() ? count : -1;
}

std::int32_t Library::RecvMsg(char* destination) {
  if (destination == nullptr) return 0;
  Result<size_t> count = link().ReceiveReply(destination);
  if (count.ok()) return static_cast<std::int32_t>(count.value());
  // Nothing within the wait, or a connection closed in order, reads as
  // nothing; a reset or another socket failure is -1.
  Cause cause = count.status().cause();
  return cause == Cause::kNoReply || cause == Cause::kConnectionClosed ? 0 : -1;
}

std::optional<Status> Library::Cmd(const char* argumentLine) {
  if (argumentLine == nullptr) return std::nullopt;
  // Not awaited: a copy to the recorder runs on in the background.
  Status started = link().StartBridgeTool(argumentLine);
  if (started.ok()) return started;
  return Status::Failure(Cause::kAdbMissing, "adb could not be started: " + started.message());
}

}  // namespace velkor
