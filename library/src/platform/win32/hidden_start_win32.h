// SPDX-License-Identifier: Apache-2.0
// What every program we start shares: no window of its own, its standard
// handles the ones we give, and the writable command line CreateProcess
// wants. Only the Windows implementation includes this header.
#ifndef VELKOR_PLATFORM_WIN32_HIDDEN_START_WIN32_H_
#define VELKOR_PLATFORM_WIN32_HIDDEN_START_WIN32_H_

#include <windows.h>

#include <string>
#include <vector>

namespace velkor::platform {

inline STARTUPINFOA HiddenStartup(HANDLE input, HANDLE output, HANDLE error) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  return startup;
}

// CreateProcess may write into the line it is given.
inline std::vector<char> WritableLine(const std::string& line) {
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  return writable;
}

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_HIDDEN_START_WIN32_H_
