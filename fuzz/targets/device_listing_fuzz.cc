// SPDX-License-Identifier: Apache-2.0
// What the bridge tool's "devices" command prints, with any device states.
#include "core/console_runner.h"
#include "base/device_listing.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string output(reinterpret_cast<const char*>(data), size);
  auto serials = velkor::ParseDeviceListing(output);
  velkor::fuzz::Require(serials.size() <= velkor::kMostDevices);
  for (const auto& serial : serials) {
    // Strictly less than the slot size, which leaves a byte for the terminating zero.
    velkor::fuzz::Require(!serial.empty() && serial.size() < velkor::kDeviceSlotSize);
  }
  std::string rest = output;
  // The console count must keep the same bound as the parsed list. The lambda captures rest by
  // reference, so successive calls share one text.
  velkor::fuzz::Require(velkor::CountConsoleLines([&rest] { return velkor::TakeLine(rest); }) <=
                        velkor::kMostDevices);
  return 0;
}
