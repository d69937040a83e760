// SPDX-License-Identifier: Apache-2.0
// Whom the recorder belongs to: its ID code and its personnel record.
#ifndef VELKOR_CORE_RECORD_OPERATIONS_H_
#define VELKOR_CORE_RECORD_OPERATIONS_H_

#include <cstdint>

#include "base/status.h"
#include "core/device_link.h"
#include "core/variant.h"
#include "velkor.h"

namespace velkor {

constexpr size_t kIdCodeLongest = 63;

// A null argument fails the call as kInvalidArgument, with retCode set
// where one was given. The C interface returns status.ok() as its 1 or 0.
Status GetIdCode(DeviceLink& link, char* idCode, uint16_t* retCode);
Status GetRecord(DeviceLink& link, const VariantFeatures& features, ZFYInfo* info, const char* password,
              uint16_t* retCode);
Status WriteRecord(DeviceLink& link, const VariantFeatures& features, const ZFYInfo* info,
              const char* password, uint16_t* retCode);

}  // namespace velkor

#endif  // VELKOR_CORE_RECORD_OPERATIONS_H_
