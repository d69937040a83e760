// One exchange with the recorder: build the request, send it with one call,
// read one reply and judge it by its "errCode".
#ifndef VELKOR_CORE_EXCHANGE_H_
#define VELKOR_CORE_EXCHANGE_H_

#include <json/value.h>

#include <optional>
#include <string>

#include "base/status.h"
#include "core/device_link.h"
#include "core/result_codes.h"

namespace velkor {

// The recorder's reply to one request, parsed, when it was accepted
// (errCode 200). The failures: kNotUtf8 (a text of the request is not UTF-8:
// nothing was sent), kConnectionClosed (not sent: no connection, or the
// send failed), kNoReply (sent, but no reply came within kReplyWait, or the
// connection closed or failed meanwhile), kReplyMalformed (the reply does
// not parse), kRefusedByRecorder (JSON, but not an object with errCode 200;
// recorderCode() holds its errCode, 0 when it has none that is an int).
Result<Json::Value> Exchange(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data);

// The common shape of an operation: store the failure code, exchange, and on
// acceptance let read() take what it needs before the success code is
// stored. The failure names the method ("GetZFYInfo: no reply ...").
template <typename ReadReply>
Status RunOperation(DeviceLink& link, uint16_t* retCode, const ResultCodes& codes, const std::string& method,
                    const std::optional<Json::Value>& data, ReadReply read) {
  *retCode = codes.failure;
  Result<Json::Value> reply = Exchange(link, method, data);
  if (!reply.ok()) return reply.status().Within(method);
  read(reply.value());
  *retCode = codes.success;
  return Status::Ok();
}

}  // namespace velkor

#endif  // VELKOR_CORE_EXCHANGE_H_
