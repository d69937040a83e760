// SPDX-License-Identifier: Apache-2.0
// The one result of every fallible call: ok, or a failure with its cause
// from one list and a message in the words of whoever failed (the OS's
// strerror or FormatMessage text, adb's standard error, the recorder's
// "msg"). A value-carrying call returns Result<T>. Front ends map a cause
// to their own texts in one table each (Dorvane's, velkorctl's); the
// message is the detail they may show after it.
#ifndef VELKOR_BASE_STATUS_H_
#define VELKOR_BASE_STATUS_H_

#include <optional>
#include <string>
#include <utility>

namespace velkor {

enum class Cause {
  kOk,
  kAdbMissing,          // the adb program could not be started
  kAdbFailed,           // adb ended with a failure; the message is its standard error
  kAdbCrashed,          // adb was killed by a signal
  kTimedOut,            // a program or a step did not end within its bound
  kNoDevice,            // no recorder of that serial (or none at all) is attached
  kSeveralDevices,      // more than one is attached and none was chosen
  kUnauthorized,        // the recorder has not allowed this computer
  kOffline,             // adb lists the recorder but cannot reach it yet
  kForwardFailed,       // no local port could be forwarded to the recorder
  kConnectionRefused,   // nothing listens on the local port
  kConnectionClosed,    // the peer closed the connection (or there is none)
  kConnectionReset,     // the peer or the system broke the connection off (a reset)
  kNoReply,             // no reply within the wait
  kRefusedByRecorder,   // a reply with an errCode other than 200
  kWrongPassword,       // the recorder refused the login's password
  kNotUtf8,             // a text of the request is not UTF-8: nothing was sent
  kReplyMalformed,      // the reply is not the JSON the protocol promises
  kCancelled,           // the run is ending (a signal, or the user cancelled)
  kSystem,              // an OS call failed; the message is the OS's text
  kInvalidArgument,     // the caller's input cannot be used (too long, null, ...)
  kRecorderBusy,        // another program is configuring the recorder (holds its claim)
};

// "adb missing", "wrong password", ...: the cause as a short English name,
// for logs and tests (front ends have their own texts).
const char* CauseName(Cause cause);

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  static Status Ok() { return Status(); }
  static Status Failure(Cause cause, std::string message) {
    return Status(cause == Cause::kOk ? Cause::kSystem : cause, std::move(message), 0);
  }
  // A reply that carried errCode code (not 200): kRefusedByRecorder.
  static Status Refused(int code, std::string message) {
    return Status(Cause::kRefusedByRecorder, std::move(message), code);
  }

  bool ok() const { return cause_ == Cause::kOk; }
  Cause cause() const { return cause_; }
  const std::string& message() const { return message_; }
  // The recorder's errCode for kRefusedByRecorder and kWrongPassword, else 0.
  int recorderCode() const { return recorderCode_; }

  // The same failure as seen one level up: "context: message". An ok
  // status stays ok.
  Status Within(const std::string& context) const;
  // The same message with another cause (a refused login is a wrong password).
  Status As(Cause cause) const;
  // "wrong password: login (Init_Device): refused by the recorder (errCode 401)"
  std::string ToString() const;

  bool operator==(const Status& other) const {
    return cause_ == other.cause_ && message_ == other.message_ && recorderCode_ == other.recorderCode_;
  }
  bool operator!=(const Status& other) const { return !(*this == other); }

 private:
  Status(Cause cause, std::string message, int code)
      : cause_(cause), message_(std::move(message)), recorderCode_(code) {}
  Cause cause_ = Cause::kOk;
  std::string message_;
  int recorderCode_ = 0;
};

// A value, or the failure that left none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}           // NOLINT: a value is a success
  Result(Status failure) : status_(std::move(failure)) {  // NOLINT: so is returning a failure
    if (status_.ok()) status_ = Status::Failure(Cause::kSystem, "a result without a value");
  }

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  const T& operator*() const& { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace velkor

#endif  // VELKOR_BASE_STATUS_H_
