// SPDX-License-Identifier: Apache-2.0
#include "cause_texts.h"

namespace velkorctl {

using velkor::Cause;

// Puts a failure into words for the user and turns a cause's name back into the cause. FailureText
// starts from CauseText and adds the status's own message, while CauseNamed goes by
// velkor::CauseName, so rewording a text here leaves the lookup by name unchanged. The texts are
// string literals, so a returned pointer stays valid for the whole run.
const char* CauseText(Cause cause) {
  // No default: a cause added to the list without a text here is a
  // compiler warning, and the cause table's test fails.
  switch (cause) {
    case Cause::kOk:
      return "ok";
    case Cause::kAdbMissing:
      return "adb is not installed or not found";
    case Cause::kAdbFailed:
      return "adb failed";
    case Cause::kAdbCrashed:
      return "adb crashed";
    case Cause::kTimedOut:
      return "timed out";
    case Cause::kNoDevice:
      return "not attached";
    case Cause::kSeveralDevices:
      return "more than one recorder";
    case Cause::kUnauthorized:
      return "recorder not authorized: accept the prompt on the recorder";
    case Cause::kOffline:
      return "recorder offline: adb cannot reach it yet";
    case Cause::kForwardFailed:
      return "adb could not forward a port to the recorder";
    case Cause::kConnectionRefused:
      return "the recorder's forwarded port refused the connection";
    case Cause::kConnectionClosed:
      return "the connection to the recorder closed";
    case Cause::kConnectionReset:
      return "the connection to the recorder was broken off";
    case Cause::kNoReply:
      return "no reply from the recorder";
    case Cause::kRefusedByRecorder:
      return "refused by the recorder";
    case Cause::kWrongPassword:
      return "wrong password";
    case Cause::kNotUtf8:
      return "a text is not UTF-8: nothing was sent";
    case Cause::kReplyMalformed:
      return "the recorder's reply is malformed";
    case Cause::kCancelled:
      return "cancelled: the run is ending";
    case Cause::kSystem:
      return "system error";
    case Cause::kInvalidArgument:
      return "invalid input";
    case Cause::kRecorderBusy:
      return "another run is configuring the recorder";
  }
  return "unknown failure";
}

std::optional<Cause> CauseNamed(const std::string& name) {
  // Tries 0, 1, 2 and so on until CauseName answers "unknown", so it relies on causes numbered
  // from 0 without a gap: one after a gap would not be found.
  for (int i = 0;; ++i) {
    auto cause = static_cast<Cause>(i);
    std::string known = velkor::CauseName(cause);
    // Tested before the match, so the name "unknown" itself gives nullopt.
    if (known == "unknown") return std::nullopt;
    if (known == name) return cause;
  }
}

std::string FailureText(const velkor::Status& status) {
  if (status.ok()) return "";
  std::string text = CauseText(status.cause());
  const std::string& message = status.message();
  // kTimedOut with the message "timed out" stays "timed out"; with "after 5 s" it becomes "timed
  // out: after 5 s".
  if (message.empty() || message == text) return text;
  return text + ": " + message;
}

}  // namespace velkorctl
