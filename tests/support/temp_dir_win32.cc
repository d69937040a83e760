// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <stdexcept>
#include <string>

#include "temp_dir.h"

namespace velkor::testing {

std::string TempDir::MakeUniqueFolder() {
  char base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPath");
  // Different for each process and moment; a name that exists already only
  // costs another try.
  static unsigned counter = 0;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string path = std::string(base, length) + "velkor-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(::GetTickCount()) + "-" + std::to_string(++counter);
    if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
  }
  throw std::runtime_error("CreateDirectory");
}

}  // namespace velkor::testing
