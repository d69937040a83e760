// SPDX-License-Identifier: Apache-2.0
#include "base/status.h"

namespace velkor {

// Names causes and derives one status from another as a failure passes up through the callers.
// Within and As return a new Status, carry the recorder's code along and leave an ok status ok, so
// a caller can apply them without testing first. ToString puts the cause's name before the
// message.
const char* CauseName(Cause cause) {
  switch (cause) {
    case Cause::kOk: return "ok";
    case Cause::kAdbMissing: return "adb missing";
    case Cause::kAdbFailed: return "adb failed";
    case Cause::kAdbCrashed: return "adb crashed";
    case Cause::kTimedOut: return "timed out";
    case Cause::kNoDevice: return "no device";
    case Cause::kSeveralDevices: return "several devices";
    case Cause::kUnauthorized: return "unauthorized";
    case Cause::kOffline: return "offline";
    case Cause::kForwardFailed: return "forward failed";
    case Cause::kConnectionRefused: return "connection refused";
    case Cause::kConnectionClosed: return "connection closed";
    case Cause::kConnectionReset: return "connection reset";
    case Cause::kNoReply: return "no reply";
    case Cause::kRefusedByRecorder: return "refused by the recorder";
    case Cause::kWrongPassword: return "wrong password";
    case Cause::kNotUtf8: return "not UTF-8";
    case Cause::kReplyMalformed: return "reply malformed";
    case Cause::kCancelled: return "cancelled";
    case Cause::kSystem: return "system error";
    case Cause::kInvalidArgument: return "invalid argument";
    case Cause::kRecorderBusy: return "recorder busy";
  }
  // Reached only by a value outside the list. With no default case above, compilers can warn when
  // a new Cause has no name.
  return "unknown";
}

Status Status::Within(const std::string& context) const {
  if (ok()) return *this;
  // Contexts pile up from the outside in: "closed" within "read", then within "login", reads
  // "login: read: closed".
  return Status(cause_, message_.empty() ? context : context + ": " + message_, recorderCode_);
}

Status Status::As(Cause cause) const {
  if (ok()) return *this;
  // Asking for kOk keeps the old cause, so a failure cannot be turned into a success.
  return Status(cause == Cause::kOk ? cause_ : cause, message_, recorderCode_);
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  return message_.empty() ? CauseName(cause_) : std::string(CauseName(cause_)) + ": " + message_;
}

}  // namespace velkor
