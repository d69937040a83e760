// SPDX-License-Identifier: Apache-2.0
// The recorder's clock, storage mode, resolution and battery.
#ifndef VELKOR_CORE_DEVICE_OPERATIONS_H_
#define VELKOR_CORE_DEVICE_OPERATIONS_H_

#include <cstdint>
#include <string>

#include "base/status.h"
#include "core/device_link.h"
#include "core/variant.h"

namespace velkor {

// A null argument fails the call as kInvalidArgument, with retCode set
// where one was given. The C interface returns status.ok() as its 1 or 0.
// clockSent, when given, receives the clock text sent (UTC+8, clock_text.h).
Status SyncClock(DeviceLink& link, const VariantFeatures& features, const char* password, uint16_t* retCode,
                 std::string* clockSent = nullptr);
Status SwitchToMassStorage(DeviceLink& link, const char* password, uint16_t* retCode);
Status ReadResolution(DeviceLink& link, int32_t* width, int32_t* height, const char* password,
              uint16_t* retCode);
Status ReadBattery(DeviceLink& link, int32_t* battery, const char* password, uint16_t* retCode);

}  // namespace velkor

#endif  // VELKOR_CORE_DEVICE_OPERATIONS_H_
