// SPDX-License-Identifier: Apache-2.0
// The requests the tool writes itself, "updatepwd" and "FaceInfo", and the
// one check of their replies.
//
// Their texts go out as UTF-8 on every platform: the boxes' text in the
// ANSI code page is converted first (the host knows the code page), then
// quoted by JsonQuote, so the recorder reads the characters that were typed.
#ifndef DORVANE_CORE_TOOL_REQUESTS_H_
#define DORVANE_CORE_TOOL_REQUESTS_H_

#include <functional>
#include <string>

namespace dorvane {

// Converts a text of the ANSI code page to UTF-8.
using ToUtf8 = std::function<std::string(const std::string&)>;

constexpr int kUpdatePasswordSeq = 22140;
constexpr int kFaceInfoSeq = 20;

struct FaceInfoFields {
  std::string name, sex, birthday, idCard, nativePlace, telephone, idCardAddr, liveAddr, education, remark;
  int married = 2;  // 1 married, 2 not
};

// The request lines, CR LF at their end.
std::string UpdatePasswordRequest(const std::string& oldPassword, const std::string& newPassword,
                                  const ToUtf8& toUtf8);
std::string FaceInfoRequest(const FaceInfoFields& fields, const ToUtf8& toUtf8);

// True when reply is a JSON object whose "errCode" is the integer 200.
bool IsAcceptedReply(const std::string& reply);

}  // namespace dorvane

#endif  // DORVANE_CORE_TOOL_REQUESTS_H_
