// SPDX-License-Identifier: Apache-2.0
#include "fake_library.h"

#include <algorithm>
#include <cstring>

namespace dorvane::testing {

// Each function of the table is a plain function without an object argument, so it reaches its
// script and its log through the static current, which the constructor sets and the destructor
// clears. A call is first recorded, which also runs onCall, and only then answered from the
// scripted fields. A test's onCall can therefore still change the answer to the very call it is
// told of. An instance must be alive whenever a function taken from Api() runs, because the
// pointer is used without a check.
FakeLibrary* FakeLibrary::current = nullptr;

namespace {

FakeLibrary& Lib() { return *FakeLibrary::current; }

unsigned char Result(const FakeLibrary::Outcome& outcome, std::uint16_t* retCode) {
  *retCode = outcome.retCode;
  return outcome.ok ? 1 : 0;
}

unsigned char InitDevice(const char* password, std::uint16_t* retCode) {
  Lib().Record({"Init_Device", password});
  // The clock moves after onCall has run, so onCall still sees the time at which the login began.
  if (Lib().clock != nullptr) *Lib().clock += Lib().initDurationMs;
  return Result(Lib().init, retCode);
}

unsigned char ReleaseDevice() {
  Lib().Record({"Release_Device", ""});
  return 0;
}

unsigned char ZfyDevices(std::int32_t* count, char** list) {
  Lib().Record({"ZFY_Devices", ""});
  Lib().devicesCountOnEntry = *count;
  // The check reads 1600 bytes, so the caller's buffer must be at least that long.
  Lib().devicesBufferZeroed = *list != nullptr && std::all_of(*list, *list + 1600, [](char c) { return c == 0; });
  const std::vector<std::string>& listed = Lib().listed;
  // Each serial has a slot of 32 bytes: the second starts at byte 32, the third at 64. At most 31
  // bytes are copied, so a longer serial is cut and ends at the zero already in the caller's
  // cleared buffer.
  for (std::size_t i = 0; i < listed.size() && i < 32; ++i) std::strncpy(*list + 32 * i, listed[i].c_str(), 31);
  *count = static_cast<std::int32_t>(std::min<std::size_t>(listed.size(), 32));
  return 0;
}

unsigned char ZfyConnect(std::int32_t /*unused*/, const char* serial) {
  Lib().Record({"ZFY_Connect", serial});
  return Lib().connectResult;
}

unsigned char GetIdCode(char* idCode, std::uint16_t* retCode) {
  Lib().Record({"GetIDCode", ""});
  if (Lib().idCode.ok) std::strncpy(idCode, Lib().idCodeText.c_str(), 63);
  return Result(Lib().idCode, retCode);
}

unsigned char GetZfyInfo(ZFYInfo* info, const char* password, std::uint16_t* retCode) {
  Lib().Record({"GetZFYInfo", password});
  // On a scripted failure the caller's record stays as it was.
  if (Lib().getInfo.ok) *info = Lib().record;
  return Result(Lib().getInfo, retCode);
}

unsigned char WriteZfyInfo(const ZFYInfo* info, const char* password, std::uint16_t* retCode) {
  Lib().Record({"WriteZFYInfo", password});
  // Kept even when writeInfo is scripted to fail.
  Lib().written = *info;
  return Result(Lib().writeInfo, retCode);
}

unsigned char SyncDevTime(const char* password, std::uint16_t* retCode) {
  Lib().Record({"SyncDevTime", password});
  return Result(Lib().sync, retCode);
}

unsigned char SetMsdc(const char* password, std::uint16_t* retCode) {
  Lib().Record({"SetMSDC", password});
  return Result(Lib().msdc, retCode);
}

unsigned char ReadResolution(std::int32_t* width, std::int32_t* height, const char* password,
                             std::uint16_t* retCode) {
  Lib().Record({"ReadDeviceResolution", password});
  *width = Lib().width;
  *height = Lib().height;
  return Result(Lib().resolution, retCode);
}

unsigned char ReadBattery(std::int32_t* level, const char* password, std::uint16_t* retCode) {
  Lib().Record({"ReadDeviceBatteryDumpEnergy", password});
  *level = Lib().level;
  return Result(Lib().battery, retCode);
}

std::int32_t SendMsg(const char* data, std::int32_t count) {
  Lib().Record({"VELKOR_API_SendMsg", ""});
  // The explicit length keeps zero bytes inside the data; count must not be negative.
  Lib().sent.emplace_back(data, static_cast<std::size_t>(count));
  return Lib().sendResult.value_or(count);
}

std::int32_t RecvMsg(char* destination) {
  Lib().Record({"VELKOR_API_RecvMsg", ""});
  auto& replies = Lib().replies;
  if (replies.empty()) return 0;
  // Copied out first, since pop_front destroys the element.
  std::optional<std::string> reply = replies.front();
  replies.pop_front();
  // An entry without a value uses up its turn.
  if (!reply) return 0;
  const std::size_t length = std::min<std::size_t>(reply->size(), 1022);
  std::memcpy(destination, reply->data(), length);
  // The result counts two bytes more than were copied: a reply of 10 bytes returns 12.
  return static_cast<std::int32_t>(length + 2);
}


}  // namespace

FakeLibrary::FakeLibrary() { current = this; }
FakeLibrary::~FakeLibrary() { current = nullptr; }

LibraryApi FakeLibrary::Api() const {
  LibraryApi api;
  api.Init_Device = &InitDevice;
  api.Release_Device = &ReleaseDevice;
  api.ZFY_Devices = &ZfyDevices;
  api.ZFY_Connect = &ZfyConnect;
  api.GetIDCode = &GetIdCode;
  api.GetZFYInfo = &GetZfyInfo;
  api.WriteZFYInfo = &WriteZfyInfo;
  api.SyncDevTime = &SyncDevTime;
  api.SetMSDC = &SetMsdc;
  api.ReadDeviceResolution = &ReadResolution;
  api.ReadDeviceBatteryDumpEnergy = &ReadBattery;
  api.VELKOR_API_SendMsg = &SendMsg;
  api.VELKOR_API_RecvMsg = &RecvMsg;
  return api;
}

void FakeLibrary::Record(const Call& call) {
  calls.push_back(call);
  // Calling an empty std::function would throw.
  if (onCall) onCall(call);
}

std::vector<std::string> FakeLibrary::Functions() const {
  std::vector<std::string> names;
  for (const Call& call : calls) names.push_back(call.function);
  return names;
}

int FakeLibrary::CountOf(const std::string& function) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.function == function; }));
}

}  // namespace dorvane::testing
