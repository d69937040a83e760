// SPDX-License-Identifier: Apache-2.0
// The one place on POSIX where an errno becomes a Status, as LevelDB's
// PosixError does: "what was being done: the system's own text", with the
// cause the error names for a connection and kSystem for anything else.
#ifndef VELKOR_PLATFORM_POSIX_POSIX_ERROR_H_
#define VELKOR_PLATFORM_POSIX_POSIX_ERROR_H_

#include <string>

#include "base/status.h"

namespace velkor::platform {

// kConnectionRefused for ECONNREFUSED; kConnectionClosed for a connection
// the peer closed (EPIPE, ESHUTDOWN); kConnectionReset for one it broke
// off (ECONNRESET, ECONNABORTED); kTimedOut for
// ETIMEDOUT; kSystem otherwise (a socket that never connected, ENOTCONN,
// too: there was no connection to close).
Status PosixError(const std::string& context, int error);

// strerror's text for the error, safe to call from any thread.
std::string ErrorText(int error);

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_POSIX_POSIX_ERROR_H_
