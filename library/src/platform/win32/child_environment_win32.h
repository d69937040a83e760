// SPDX-License-Identifier: Apache-2.0
// The environment block a program we start with CreateProcess gets: ours,
// without our secrets (child_environment.h). Wide, so that no value is
// squeezed through the ANSI code page on its way; CreateProcess takes it
// with CREATE_UNICODE_ENVIRONMENT. Only the Windows implementation
// includes this header.
#ifndef VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_
#define VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_

#include <windows.h>

#include <string>

#include "platform/child_environment.h"

namespace velkor::platform {

// Our environment as it is now, without our secrets; an empty block when
// the system cannot give ours (the child then starts with none of it
// rather than with a secret).
inline std::wstring ChildEnvironmentBlock() {
  wchar_t* ours = ::GetEnvironmentStringsW();
  std::wstring block = BlockWithoutOurSecrets<wchar_t>(ours);
  if (ours != nullptr) ::FreeEnvironmentStringsW(ours);
  return block;
}

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_
