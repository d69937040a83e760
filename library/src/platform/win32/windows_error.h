// SPDX-License-Identifier: Apache-2.0
// The one place on Windows where an error code (GetLastError, WSAGetLastError,
// WSAStartup's result) becomes a Status: "what was being done: the system's
// own text" (FormatMessage's, in UTF-8), with the cause the error names for
// a connection and kSystem for anything else. Only the Windows
// implementation includes this header.
#ifndef VELKOR_PLATFORM_WIN32_WINDOWS_ERROR_H_
#define VELKOR_PLATFORM_WIN32_WINDOWS_ERROR_H_

#include <windows.h>

#include <string>

#include "base/status.h"

namespace velkor::platform {

// kConnectionRefused for WSAECONNREFUSED; kConnectionReset for a
// connection the peer broke off (WSAECONNRESET, ...); kConnectionClosed for
// a connection or pipe it closed; kTimedOut for WSAETIMEDOUT;
// kSystem otherwise.
Status WindowsError(const std::string& context, DWORD error);

// FormatMessage's text for the error, in UTF-8, without its line end.
std::string ErrorText(DWORD error);

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_WINDOWS_ERROR_H_
