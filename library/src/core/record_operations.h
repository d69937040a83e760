// Whom the recorder belongs to: its ID code and its personnel record.
#ifndef VELKOR_CORE_RECORD_OPERATIONS_H_
#define VELKOR_CORE_RECORD_OPERATIONS_H_

#include <cstdint>

#include "core/device_link.h"
#include "core/variant.h"
#include "velkor.h"

namespace velkor {

constexpr size_t kIdCodeLongest = 63;

// A null argument fails the call (with retCode set where one was given).
unsigned char GetIdCode(DeviceLink& link, char* idCode, uint16_t* retCode);
unsigned char GetRecord(DeviceLink& link, const VariantFeatures& features, ZFYInfo* info, const char* password,
                        uint16_t* retCode);
unsigned char WriteRecord(DeviceLink& link, const VariantFeatures& features, const ZFYInfo* info,
                          const char* password, uint16_t* retCode);

}  // namespace velkor

#endif  // VELKOR_CORE_RECORD_OPERATIONS_H_
