// SPDX-License-Identifier: Apache-2.0
// The exported C functions: thin doors into the one Library instance of the
// process, which runs on the platform's default Env. Each catches
// everything, so no exception ever reaches a caller. The instance is made
// when the library is loaded and ends, with the pause the keep-alive thread
// needs, when it is unloaded. On Windows it is made at the first call and
// DllMain runs the unload (dllmain_win32.cc).
#include <cstring>
#include <optional>
#include <utility>

#include "core/device_operations.h"
#include "core/library.h"
#include "core/record_operations.h"
#include "platform/env.h"
#include "velkor.h"

#if defined(VELKOR_VARIANT_EARLY)
#define VELKOR_VARIANT velkor::Variant::kEarly
#elif defined(VELKOR_VARIANT_TIMEZONE)
#define VELKOR_VARIANT velkor::Variant::kTimeZone
#else
#define VELKOR_VARIANT velkor::Variant::kStandard
#endif

#if defined(_WIN32)
#include "dllmain_win32.h"
#endif

namespace {

#if defined(_WIN32)
velkor::Library& TheLibrary() { return velkor::exports::WindowsLibrary(VELKOR_VARIANT, VELKOR_EARLY_PASSWORD_DEFAULT); }
#else
struct LoadedLibrary {
  velkor::Library library{velkor::platform::DefaultEnv(), VELKOR_VARIANT, VELKOR_EARLY_PASSWORD_DEFAULT};
  ~LoadedLibrary() {
    try {
      library.Unload();
    } catch (...) {
    }
  }
};

LoadedLibrary loaded;  // load to unload

velkor::Library& TheLibrary() { return loaded.library; }
#endif

// VELKOR_API_CMD's results: above 32 means started, as for ShellExecute.
constexpr int32_t kCmdStarted = 42;
constexpr int32_t kCmdNotStarted = 0;
constexpr int32_t kCmdWithoutLine = -1;

// Runs body, turning any exception into the given failure result.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

unsigned char Init_Device(const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(0, [&] { return TheLibrary().InitDevice(password, retCode); });
}

unsigned char Release_Device(void) {
  return Guarded<unsigned char>(0, [] { return TheLibrary().ReleaseDevice(); });
}

unsigned char ZFY_Devices(int32_t* count, char** deviceList) {
  return Guarded<unsigned char>(0, [&] { return TheLibrary().ListDevices(count, deviceList); });
}

#if !defined(VELKOR_VARIANT_EARLY)
char* Get_Devices(int32_t* count) {
  return Guarded<char*>(nullptr, [&] { return TheLibrary().ListDevicesIntoOwnList(count); });
}
#endif

unsigned char ZFY_Connect(int32_t /*unused*/, const char* serial) {
  return Guarded<unsigned char>(0, [&] { return TheLibrary().SelectDevice(serial); });
}

unsigned char GetIDCode(char* idCode, uint16_t* retCode) {
  return Guarded<unsigned char>(0, [&] { return velkor::GetIdCode(TheLibrary().link(), idCode, retCode).ok(); });
}

unsigned char GetZFYInfo(ZFYInfo* info, const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(0, [&] {
    auto& lib = TheLibrary();
    return velkor::GetRecord(lib.link(), lib.features(), info, password, retCode).ok();
  });
}

unsigned char WriteZFYInfo(const ZFYInfo* info, const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(0, [&] {
    auto& lib = TheLibrary();
    return velkor::WriteRecord(lib.link(), lib.features(), info, password, retCode).ok();
  });
}

unsigned char SyncDevTime(const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(0, [&] {
    auto& lib = TheLibrary();
    return velkor::SyncClock(lib.link(), lib.features(), password, retCode).ok();
  });
}

unsigned char SetMSDC(const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(
      0, [&] { return velkor::SwitchToMassStorage(TheLibrary().link(), password, retCode).ok(); });
}

unsigned char ReadDeviceResolution(int32_t* width, int32_t* height, const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(
      0, [&] { return velkor::ReadResolution(TheLibrary().link(), width, height, password, retCode).ok(); });
}

unsigned char ReadDeviceBatteryDumpEnergy(int32_t* battery, const char* password, uint16_t* retCode) {
  return Guarded<unsigned char>(
      0, [&] { return velkor::ReadBattery(TheLibrary().link(), battery, password, retCode).ok(); });
}

int32_t VELKOR_API_SendMsg(const char* data, int32_t count) {
  return Guarded<int32_t>(-1, [&] { return TheLibrary().SendMsg(data, count); });
}

int32_t VELKOR_API_RecvMsg(char* destination) {
  return Guarded<int32_t>(-1, [&] { return TheLibrary().RecvMsg(destination); });
}

int32_t VELKOR_API_CMD(const char* argumentLine) {
  return Guarded<int32_t>(kCmdNotStarted, [&] {
    std::optional<velkor::Status> launched = TheLibrary().Cmd(argumentLine);
    if (!launched) return kCmdWithoutLine;
    return launched->ok() ? kCmdStarted : kCmdNotStarted;
  });
}

#if !defined(VELKOR_VARIANT_EARLY)
const char* Version(void) { return velkor::kVersionText; }
#endif

}  // extern "C"
