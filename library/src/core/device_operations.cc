// SPDX-License-Identifier: Apache-2.0
#include "core/device_operations.h"

#include "base/clock_text.h"
#include "core/exchange.h"
#include "core/reply_values.h"
#include "core/result_codes.h"

namespace velkor {
namespace {

Json::Value PasswordData(const char* password) {
  Json::Value data(Json::objectValue);
  data["password"] = password;
  return data;
}

// Leaves *out untouched when the member is absent or is not a whole number, so the caller's
// earlier zero stands and the operation still succeeds.
void ReadNumber(const Json::Value& reply, const char* name, int32_t* out) {
  if (const Json::Value* member = DataMember(reply, name)) {
    if (auto value = ValueAsWholeNumber(*member)) *out = *value;
  }
}

}  // namespace

Status SyncClock(DeviceLink& link, const VariantFeatures& features, const char* password, uint16_t* retCode,
                 std::string* clockSent) {
  // Refused before RunOperation, which writes through retCode without a check of its own.
  if (password == nullptr || retCode == nullptr) return Refuse(retCode, kClockCodes);
  Json::Value data = PasswordData(password);
  const std::string clock = ClockText(link.env().UtcSeconds());
  // Stored before the exchange, so the caller has the text even when sending or the reply fails; a
  // refusal for a null argument leaves it unchanged.
  if (clockSent != nullptr) *clockSent = clock;
  data["time"] = clock;
  if (features.sendsTimeZone) data["timeZone"] = ZoneHours(link.env().TimeZoneBiasMinutes());
  // The reply carries nothing to read here: its acceptance alone decides the result.
  return RunOperation(link, retCode, kClockCodes, "SyncDevTime", data, [](const Json::Value&) {});
}

Status SwitchToMassStorage(DeviceLink& link, const char* password, uint16_t* retCode) {
  if (password == nullptr || retCode == nullptr) return Refuse(retCode, kStorageModeCodes);
  return RunOperation(link, retCode, kStorageModeCodes, "SetMSDC", PasswordData(password), [](const Json::Value&) {});
}

Status ReadResolution(DeviceLink& link, int32_t* width, int32_t* height, const char* password,
                             uint16_t* retCode) {
  // Cleared ahead of the null checks, so every failure, a refused argument included, leaves zeros
  // rather than old values in whichever outputs were given.
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (width == nullptr || height == nullptr || password == nullptr || retCode == nullptr) return Refuse(retCode, kCommonCodes);
  return RunOperation(link, retCode, kCommonCodes, "ReadDeviceResolution", PasswordData(password),
                      [&](const Json::Value& reply) {
                        // Each number is read on its own: an accepted reply with width 1920 and no
                        // height gives 1920 and 0, with the success code.
                        ReadNumber(reply, "width", width);
                        ReadNumber(reply, "height", height);
                      });
}

Status ReadBattery(DeviceLink& link, int32_t* battery, const char* password, uint16_t* retCode) {
  // As in ReadResolution, a battery of 0 can also mean that the call failed or that an accepted
  // reply lacked the number; only the status tells a failure apart.
  if (battery != nullptr) *battery = 0;
  if (battery == nullptr || password == nullptr || retCode == nullptr) return Refuse(retCode, kCommonCodes);
  return RunOperation(link, retCode, kCommonCodes, "ReadDeviceBatteryDumpEnergy", PasswordData(password),
                      [&](const Json::Value& reply) { ReadNumber(reply, "battery", battery); });
}

}  // namespace velkor
