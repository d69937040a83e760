// A typed result for the operations velkorctl runs on a recorder: a value,
// or the text that says why there is none.
#ifndef VELKORCTL_OUTCOME_H_
#define VELKORCTL_OUTCOME_H_

#include <optional>
#include <string>
#include <utility>

namespace velkorctl {

// Success without a value, or a failure with its cause.
struct Status {
  bool ok = true;
  std::string error;

  static Status Ok() { return {}; }
  static Status Failed(std::string why) { return {false, std::move(why)}; }
};

template <typename T>
class Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Outcome(Status failure) : error_(std::move(failure.error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const std::string& error() const { return error_; }
  Status status() const { return ok() ? Status::Ok() : Status::Failed(error_); }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace velkorctl

#endif  // VELKORCTL_OUTCOME_H_
