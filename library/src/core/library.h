// SPDX-License-Identifier: Apache-2.0
// Everything the library keeps for a process: the connection, the selected
// device and the device list, and the operations the exported functions
// run. The export layer owns one instance on the default Env; the core does
// not know it sits behind a C interface, so a test or another front end can
// own its own, on an Env of its choice.
#ifndef VELKOR_CORE_LIBRARY_H_
#define VELKOR_CORE_LIBRARY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/device_listing.h"
#include "base/status.h"
#include "core/device_link.h"
#include "core/variant.h"
#include "platform/env.h"

namespace velkor {

// The environment variable that sets the early build's login password.
constexpr char kEarlyPasswordVariable[] = "VELKOR_EARLY_PASSWORD";

// The early build's login password: the environment's VELKOR_EARLY_PASSWORD
// when set, otherwise the build's default. nullopt when the chosen text is
// not six decimal digits.
std::optional<std::string> EarlyLoginPassword(const char* environmentValue, const std::string& buildDefault);

// The library's own list for Get_Devices: 50 slots, never cleared.
constexpr size_t kOwnListSlots = 50;

class Library {
 public:
  // Starts the socket layer and the keep-alive thread, as at load. env must
  // outlive the object (the export layer hands it the platform's default Env).
  Library(platform::Env& env, Variant variant, std::string earlyPasswordDefault);
  // Stops at once (no pause); Unload() is the pausing stop of a real unload.
  ~Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void Unload();
  // Unload at the end of a process whose other threads are already gone
  // (Windows): the same steps without waking or waiting for the keep-alive
  // thread. The object must not be destroyed afterwards.
  void UnloadAtProcessEnd();

  unsigned char InitDevice(const char* password, uint16_t* retCode);
  unsigned char ReleaseDevice();

  // Device listing and selection.
  unsigned char ListDevices(std::int32_t* count, char** deviceList);
  char* ListDevicesIntoOwnList(std::int32_t* count);
  unsigned char SelectDevice(const char* serial);

  std::int32_t SendMsg(const char* data, std::int32_t count);
  std::int32_t RecvMsg(char* destination);
  // Starts the bridge tool with the caller's line and does not wait for it:
  // ok when it started, kAdbMissing when not (the OS's words); nullopt when
  // no line was given.
  std::optional<Status> Cmd(const char* argumentLine);

  const VariantFeatures& features() const { return features_; }
  platform::Env& env() const { return env_; }
  DeviceLink& link() { return link_; }

 private:
  platform::Env& env_;
  const VariantFeatures features_;
  const std::string earlyPasswordDefault_;
  // The socket layer while it is held; nullptr when it did not start.
  const std::unique_ptr<platform::SocketStartup> sockets_;
  // The one connection the C interface has, to port 8888: the exports
  // drive it (ConnectDevice, the operations), and its end closes the socket
  // without a forward removal, as an unload does.
  DeviceLink link_;
  char deviceList_[kOwnListSlots * kDeviceSlotSize] = {};
};

// adb may first start its server; past this the listing ends with what
// was read.
constexpr auto kListingTimeLimit = std::chrono::seconds(30);

// The version text every build that has Version() reports.
constexpr char kVersionText[] = "V1.0.4";

}  // namespace velkor

#endif  // VELKOR_CORE_LIBRARY_H_
