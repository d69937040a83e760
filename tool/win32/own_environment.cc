// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/own_environment.h"

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "platform/child_environment.h"

namespace dorvane::win32 {

void ForgetVelkorctlPassword() {
  const char* name = velkor::platform::kVelkorctlPasswordVariable;
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  SetEnvironmentVariableW(wide.c_str(), nullptr);
  _wputenv_s(wide.c_str(), L"");
}

}  // namespace dorvane::win32
