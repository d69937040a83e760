// One exchange with the recorder: build the request, send it with one call,
// read one reply and judge it by its "errCode".
#ifndef VELKOR_CORE_EXCHANGE_H_
#define VELKOR_CORE_EXCHANGE_H_

#include <json/value.h>

#include <optional>
#include <string>

#include "core/device_link.h"
#include "core/result_codes.h"

namespace velkor {

enum class ExchangeStatus {
  kAccepted,  // "errCode" 200
  kNotSent,   // no connection, or the send failed
  kNoReply,   // time-out, closed by the peer, or a socket error
  kNotJson,   // the reply does not parse
  kRejected,  // JSON, but not an object with "errCode" 200
};

struct ExchangeResult {
  ExchangeStatus status = ExchangeStatus::kNotSent;
  Json::Value reply;  // the parsed reply when status is kAccepted
  bool accepted() const { return status == ExchangeStatus::kAccepted; }
};

ExchangeResult Exchange(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data);

// The common shape of an operation: store the failure code, exchange, and on
// acceptance let read() take what it needs before the success code is
// stored. Returns the one-byte truth value.
template <typename ReadReply>
unsigned char RunOperation(DeviceLink& link, uint16_t* retCode, const ResultCodes& codes, const std::string& method,
                           const std::optional<Json::Value>& data, ReadReply read) {
  *retCode = codes.failure;
  ExchangeResult result = Exchange(link, method, data);
  if (!result.accepted()) return 0;
  read(result.reply);
  *retCode = codes.success;
  return 1;
}

}  // namespace velkor

#endif  // VELKOR_CORE_EXCHANGE_H_
