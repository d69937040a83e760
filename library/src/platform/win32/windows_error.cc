// SPDX-License-Identifier: Apache-2.0
#include <winsock2.h>

#include "platform/win32/windows_error.h"

namespace velkor::platform {
namespace {

Cause CauseOf(DWORD error) {
  switch (error) {
    case WSAECONNREFUSED:
      return Cause::kConnectionRefused;
    // A reset is told apart from an orderly close: the C interface's RecvMsg
    // gives 0 for the one and -1 for the other.
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
      return Cause::kConnectionReset;
    case WSAESHUTDOWN:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return Cause::kConnectionClosed;
    case WSAETIMEDOUT:
      return Cause::kTimedOut;
    default:
      return Cause::kSystem;
  }
}

}  // namespace

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // Wide, so that the text arrives whole whatever the ANSI code page; the
  // library's statuses are UTF-8.
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0 && text != nullptr) {
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
      --length;
    }
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      utf8.resize(static_cast<size_t>(size));
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
    }
  }
  if (text != nullptr) ::LocalFree(text);
  if (utf8.empty()) utf8 = "error " + std::to_string(error);
  return utf8;
}

Status WindowsError(const std::string& context, DWORD error) {
  return Status::Failure(CauseOf(error), context + ": " + ErrorText(error));
}

}  // namespace velkor::platform
