#include "core/exchange.h"

#include <cstring>

#include "core/reply_framing.h"
#include "core/request.h"

namespace velkor {
namespace {

// " (errCode 401: wrong password)" from a reply that was not accepted.
std::string RefusalDetail(const Json::Value& root) {
  if (!root.isObject() || !root.isMember("errCode")) return " (no errCode)";
  const Json::Value& code = root["errCode"];
  std::string detail = " (errCode " + (code.isIntegral() ? std::to_string(code.asInt64()) : std::string("not a number"));
  if (root["msg"].isString()) detail += ": " + root["msg"].asString();
  return detail + ")";
}

}  // namespace

ExchangeResult Exchange(DeviceLink& link, const std::string& method, const std::optional<Json::Value>& data) {
  ExchangeResult result;
  std::string request = BuildRequest(method, NextSequenceNumber(link.env().UtcSeconds()), data);
  if (link.Send(request.data(), static_cast<int>(request.size())) <= 0) {
    result.status = ExchangeStatus::kNotSent;
    link.NoteExchange("not sent: no connection");
    return result;
  }
  char reply[kReplyReadLimit];
  std::memset(reply, 0, sizeof reply);
  if (link.ReceiveReply(reply) <= 0) {
    result.status = ExchangeStatus::kNoReply;
    link.NoteExchange("no reply within 5 s, or the connection closed");
    return result;
  }
  // The reply is read up to its first zero byte; at most 1022 bytes are
  // copied into the cleared buffer, so one always follows.
  auto root = ParseReply(std::string(reply, strnlen(reply, sizeof reply)));
  if (!root) {
    result.status = ExchangeStatus::kNotJson;
    link.NoteExchange("the reply is not JSON");
    return result;
  }
  if (!ReplyAccepted(*root)) {
    result.status = ExchangeStatus::kRejected;
    link.NoteExchange("refused by the recorder" + RefusalDetail(*root));
    return result;
  }
  link.NoteExchange("");
  result.status = ExchangeStatus::kAccepted;
  result.reply = std::move(*root);
  return result;
}

}  // namespace velkor
