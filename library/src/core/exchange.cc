#include "core/exchange.h"

#include <cstring>

#include "core/diagnostics.h"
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
  if (data && !TextsAreUtf8(*data)) {
    WriteDiagnostic(link.env(), kRequestTextError);
    result.status = ExchangeStatus::kBadText;
    link.NoteExchange("a text of the request is not valid UTF-8: nothing was sent");
    return result;
  }
  int sequence = NextSequenceNumber(link.env().UtcSeconds());
  std::string request = BuildRequest(method, sequence, data);
  link.DiscardWaiting();
  if (link.Send(request.data(), static_cast<int>(request.size())) <= 0) {
    result.status = ExchangeStatus::kNotSent;
    link.NoteExchange("not sent: no connection");
    return result;
  }
  auto deadline = link.env().SteadyNow() + kReplyWait;
  std::optional<Json::Value> root;
  do {
    char reply[kReplyReadLimit];
    std::memset(reply, 0, sizeof reply);
    if (link.ReceiveReply(reply, deadline) <= 0) {
      result.status = ExchangeStatus::kNoReply;
      link.NoteExchange("no reply within 5 s, or the connection closed");
      return result;
    }
    // The reply is read up to its first zero byte; at most 1022 bytes are
    // copied into the cleared buffer, so one always follows.
    root = ParseReply(std::string(reply, strnlen(reply, sizeof reply)));
    if (!root) {
      result.status = ExchangeStatus::kNotJson;
      link.NoteExchange("the reply is not JSON");
      return result;
    }
    // A reply to another request (an earlier call's, late) is skipped; the
    // wait for ours goes on.
  } while (AnswersAnotherRequest(*root, sequence));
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
