// SPDX-License-Identifier: Apache-2.0
// One exchange with the recorder: build the request, send it, read one
// reply and judge it by its "errCode". On a quiet connection the exchange
// costs three socket calls: a discard that finds nothing, one send and one
// receive.
#ifndef VELKOR_CORE_EXCHANGE_H_
#define VELKOR_CORE_EXCHANGE_H_

#include <json/value.h>

#include <optional>
#include <string>

#include "base/status.h"
#include "core/device_link.h"
#include "core/result_codes.h"

namespace velkor {

// Sends one request, after dropping whatever already waited on the
// connection: its sequence number, which its reply carries. Nothing went
// out when it fails: kNotUtf8 (a text of the request is not UTF-8),
// kConnectionClosed (no connection, or the peer has gone), kTimedOut (the
// peer stopped reading).
Result<int> SendRequest(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data);

// The reply to the request of that sequence number, parsed, when it was
// accepted (errCode 200); replies to other requests are skipped within the
// one wait of kReplyWait. The failures: kNoReply (nothing within the wait),
// kConnectionClosed (the peer closed first), kSystem (the connection
// failed), kReplyMalformed (the reply does not parse), kRefusedByRecorder
// (JSON, but not an object with errCode 200; recorderCode() holds its
// errCode, 0 when it has none that is an int).
Result<Json::Value> AwaitReply(DeviceLink& link, int sequence);

// SendRequest, then AwaitReply: one exchange, with the failures of both.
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
