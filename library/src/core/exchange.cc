// SPDX-License-Identifier: Apache-2.0
#include "core/exchange.h"

#include <cstring>

#include "core/diagnostics.h"
#include "core/reply_framing.h"
#include "core/request.h"

namespace velkor {
namespace {

// "refused by the recorder (errCode 401: wrong password)" from a reply that
// was not accepted: JSON, but not an object with errCode 200. Its errCode
// travels with the status when it is an int (0 otherwise).
Status Refusal(const Json::Value& root) {
  if (!root.isObject() || !root.isMember("errCode")) {
    return Status::Refused(0, "refused by the recorder (no errCode)");
  }
  const Json::Value& code = root["errCode"];
  bool number = code.isInt();
  std::string detail =
      "refused by the recorder (errCode " + (number ? std::to_string(code.asInt()) : std::string("not a number"));
  if (root["msg"].isString()) detail += ": " + root["msg"].asString();
  return Status::Refused(number ? code.asInt() : 0, detail + ")");
}

}  // namespace

Result<int> SendRequest(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data) {
  if (data && !TextsAreUtf8(*data)) {
    WriteDiagnostic(link.env(), kRequestTextError);
    return Status::Failure(Cause::kNotUtf8, "a text of the request is not valid UTF-8: nothing was sent");
  }
  int sequence = NextSequenceNumber(link.env().UtcSeconds());
  std::string request = BuildRequest(method, sequence, data);
  link.DiscardWaiting();
  Status sent = link.Send(request.data(), request.size());
  if (!sent.ok()) return sent.Within("not sent");
  return sequence;
}

Result<Json::Value> AwaitReply(DeviceLink& link, int sequence) {
  const auto deadline = link.env().SteadyNow() + kReplyWait;
  std::optional<Json::Value> root;
  do {
    char reply[kReplyReadLimit] = {};
    Result<size_t> count = link.ReceiveReply(reply, deadline);
    if (!count.ok()) {
      if (count.status().cause() == Cause::kNoReply) {
        return Status::Failure(Cause::kNoReply, "no reply within " + std::to_string(kReplyWait.count()) + " s");
      }
      return count.status().Within("no reply");
    }
    // The reply is read up to its first zero byte; at most 1022 bytes are
    // copied into the cleared buffer, so one always follows.
    root = ParseReply(std::string(reply, strnlen(reply, sizeof reply)));
    if (!root) return Status::Failure(Cause::kReplyMalformed, "the reply is not JSON");
    // A reply to another request (an earlier call's, late) is skipped; the
    // wait for ours goes on.
  } while (AnswersAnotherRequest(*root, sequence));
  if (!ReplyAccepted(*root)) return Refusal(*root);
  return std::move(*root);
}

Result<Json::Value> Exchange(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data) {
  Result<int> sequence = SendRequest(link, method, data);
  if (!sequence.ok()) return sequence.status();
  return AwaitReply(link, sequence.value());
}

}  // namespace velkor
