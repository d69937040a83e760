#include "core/library.h"

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/bridge_commands.h"
#include "core/command_line.h"
#include "core/console_runner.h"
#include "core/device_listing.h"
#include "core/diagnostics.h"
#include "core/exchange.h"

namespace velkor {

std::optional<std::string> EarlyLoginPassword(const char* environmentValue, const std::string& buildDefault) {
  std::string password = environmentValue != nullptr ? environmentValue : buildDefault;
  if (password.size() != 6) return std::nullopt;
  for (char c : password) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return password;
}

Library::Library(Variant variant, std::string earlyPasswordDefault)
    : features_(FeaturesOf(variant)), earlyPasswordDefault_(std::move(earlyPasswordDefault)), link_(features_) {
  if (!sockets_.started()) WriteDiagnostic(kSocketLayerError);
  link_.StartKeepAlive();
}

void Library::Unload() {
  sockets_.Shutdown();
  link_.Stop(features_.keepAlive ? kUnloadPause : std::chrono::milliseconds(0));
}

void Library::UnloadAtProcessEnd() {
  sockets_.Shutdown();
  if (features_.keepAlive) std::this_thread::sleep_for(kUnloadPause);
  link_.CloseAtProcessEnd();
}

unsigned char Library::InitDevice(const char* password, uint16_t* retCode) {
  if (retCode == nullptr) return 0;
  *retCode = 2;
  if (password == nullptr) return 0;

  std::string loginPassword = password;
  if (features_.fixedLoginPassword) {
    // A password setting that is not six digits is refused before anything
    // starts, rather than sent.
    auto configured = EarlyLoginPassword(std::getenv("VELKOR_EARLY_PASSWORD"), earlyPasswordDefault_);
    if (!configured) return 0;
    loginPassword = *configured;
  }

  link_.LocateDirectories();
  if (!link_.ConnectDevice()) return 0;

  Json::Value data(Json::objectValue);
  data["IDCode"] = loginPassword;
  ExchangeResult result = Exchange(link_, "Init_Device", data);
  switch (result.status) {
    case ExchangeStatus::kAccepted:
      *retCode = 1;
      return 1;
    case ExchangeStatus::kNoReply:
    case ExchangeStatus::kRejected:
      if (features_.disconnectAfterFailedLogin) link_.DisconnectDevice();
      return 0;
    case ExchangeStatus::kNotSent:
    case ExchangeStatus::kBadText:
    case ExchangeStatus::kNotJson:
    default:
      return 0;  // the connection stays as it is
  }
}

unsigned char Library::ReleaseDevice() {
  link_.DisconnectDevice();
  return 0;
}

unsigned char Library::ListDevices(std::int32_t* count, char** deviceList) {
  auto deadline = std::chrono::steady_clock::now() + kListingTimeLimit;
  if (!features_.listsDevices) {
    // The early build runs the tool's device shell, drains it and keeps
    // nothing: neither argument is touched.
    ConsoleRunner runner(deadline);
    std::string tool = link_.toolDirectory() + platform::PathSeparator() + platform::BridgeToolFileName();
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
    ConsoleRunner runner(deadline);
    if (runner.StartConsole("")) {
      // The tool beside the host program, as the connect would use it.
      std::string tool = LocateHostDirectories().tool + platform::PathSeparator() + platform::BridgeToolFileName();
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
  link_.SelectDevice(text);
  return 1;
}

std::int32_t Library::SendMsg(const char* data, std::int32_t count) {
  if (count <= 0 || data == nullptr || data[0] == '\0') return 0;
  // What waits now answers nothing the caller is about to ask.
  link_.DiscardWaiting();
  return link_.Send(data, count);
}

std::int32_t Library::RecvMsg(char* destination) {
  if (destination == nullptr) return 0;
  return link_.ReceiveReply(destination);
}

std::int32_t Library::Cmd(const char* argumentLine) {
  if (argumentLine == nullptr) return -1;
  // Not awaited: a copy to the recorder runs on in the background.
  int launched = link_.RunBridgeTool(argumentLine, false);
  return launched > 32 ? launched : 0;
}

}  // namespace velkor
