// SPDX-License-Identifier: Apache-2.0
// The environment block a program we start with CreateProcess gets: ours,
// without our secrets (child_environment.h). Wide, so that no value is
// squeezed through the ANSI code page on its way; CreateProcess takes it
// with CREATE_UNICODE_ENVIRONMENT. And how a Windows host program takes a
// secret out of its own environment, for the launches that cannot be handed
// one. Only Windows code includes this header.
#ifndef VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_
#define VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_

#include <windows.h>

#include <stdlib.h>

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

// Takes the variable (an ASCII name, as ours are) out of both copies of
// our environment: the process's block, which programs started by shell
// execution inherit, and the C runtime's, which getenv reads.
inline void RemoveFromOwnEnvironment(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  ::SetEnvironmentVariableW(wide.c_str(), nullptr);
  ::_wputenv_s(wide.c_str(), L"");
}

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_CHILD_ENVIRONMENT_WIN32_H_
