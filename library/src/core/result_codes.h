// SPDX-License-Identifier: Apache-2.0
// The retCode values of the exported operations: each operation stores its
// failure code first and its success code once the recorder accepted.
#ifndef VELKOR_CORE_RESULT_CODES_H_
#define VELKOR_CORE_RESULT_CODES_H_

#include <cstdint>

#include "base/status.h"

namespace velkor {

struct ResultCodes {
  uint16_t failure;
  uint16_t success;
};

// Init_Device, GetIDCode, GetZFYInfo, WriteZFYInfo, ReadDeviceResolution,
// ReadDeviceBatteryDumpEnergy.
constexpr ResultCodes kCommonCodes{2, 1};
// SyncDevTime.
constexpr ResultCodes kClockCodes{6, 5};
// SetMSDC.
constexpr ResultCodes kStorageModeCodes{8, 7};

// Refuses a call before anything is sent: stores the failure code where
// retCode points (when it points anywhere).
inline Status Refuse(uint16_t* retCode, const ResultCodes& codes) {
  if (retCode != nullptr) *retCode = codes.failure;
  return Status::Failure(Cause::kInvalidArgument, "a required argument is null");
}

}  // namespace velkor

#endif  // VELKOR_CORE_RESULT_CODES_H_
