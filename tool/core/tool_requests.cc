// SPDX-License-Identifier: Apache-2.0
#include "tool/core/tool_requests.h"

#include <cstring>
#include <optional>

#include "tool/core/json_quote.h"
#include "tool/core/json_text.h"

namespace dorvane {
namespace {

// Builds the tool's two request lines and checks the answers to them. Both builders convert each
// text to UTF-8, quote it, join the results into JSON members and hand these to Envelope, which
// adds the method name and sequence number. IsAcceptedReply stands apart and needs nothing but the
// reply's text.
constexpr int kAcceptedCode = 200;

// data goes in unescaped, so callers pass finished members without the outer braces.
std::string Envelope(const std::string& data, const char* method, int seq) {
  return "{\"data\":{" + data + "},\"method\":\"" + method + "\",\"request\":true,\"seq\":" + std::to_string(seq) +
         "}\r\n";
}

}  // namespace

std::string UpdatePasswordRequest(const std::string& oldPassword, const std::string& newPassword,
                                  const ToUtf8& toUtf8) {
  return Envelope("\"newpwd\":" + JsonQuote(toUtf8(newPassword)) + ",\"oldpwd\":" + JsonQuote(toUtf8(oldPassword)),
                  "updatepwd", kUpdatePasswordSeq);
}

std::string FaceInfoRequest(const FaceInfoFields& f, const ToUtf8& toUtf8) {
  auto quoted = [&toUtf8](const std::string& text) { return JsonQuote(toUtf8(text)); };
  return Envelope("\"name\":" + quoted(f.name) + ",\"sex\":" + quoted(f.sex) + ",\"birthday\":" + quoted(f.birthday) +
                      ",\"IDCard\":" + quoted(f.idCard) + ",\"nativePlace\":" + quoted(f.nativePlace) +
                      ",\"telephone\":" + quoted(f.telephone) + ",\"IDCardAddr\":" + quoted(f.idCardAddr) +
                      ",\"liveAddr\":" + quoted(f.liveAddr) + ",\"education\":" + quoted(f.education) +
                      ",\"isMarriage\":" + std::to_string(f.married) + ",\"remark\":" + quoted(f.remark),
                  "FaceInfo", kFaceInfoSeq);
}

bool IsAcceptedReply(const std::string& reply) {
  const std::optional<Json::Value> root = ParseJson(reply);
  if (!root || !root->isObject()) return false;
  // find takes the key as a begin and an end pointer and gives null for a missing member.
  const Json::Value* code = root->find("errCode", "errCode" + std::strlen("errCode"));
  // isInt comes before asInt, which throws for a text such as "OK".
  return code != nullptr && code->isInt() && code->asInt() == kAcceptedCode;
}

}  // namespace dorvane
