// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_error.h"

#include <errno.h>
#include <string.h>

namespace velkor::platform {
namespace {

Cause CauseOf(int error) {
  switch (error) {
    case ECONNREFUSED:
      return Cause::kConnectionRefused;
    case EPIPE:
    case ESHUTDOWN:
      return Cause::kConnectionClosed;
    // A reset is told apart from an orderly close: the C interface's RecvMsg
    // gives 0 for the one and -1 for the other.
    case ECONNRESET:
    case ECONNABORTED:
      return Cause::kConnectionReset;
    case ETIMEDOUT:
      return Cause::kTimedOut;
    default:
      return Cause::kSystem;
  }
}

// strerror_r comes in two kinds, told apart by what it returns: the GNU one
// may return a static text instead of filling the buffer.
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }

}  // namespace

std::string ErrorText(int error) {
  char buffer[256] = {};
  const char* text = TextOf(::strerror_r(error, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "error " + std::to_string(error);
  return text;
}

Status PosixError(const std::string& context, int error) {
  return Status::Failure(CauseOf(error), context + ": " + ErrorText(error));
}

}  // namespace velkor::platform
