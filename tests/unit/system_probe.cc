// SPDX-License-Identifier: Apache-2.0
#include "system_probe.h"

#include <cstdio>

namespace velkor::platform::testing {

// Reads the capture file back through a stream of its own in binary mode, so CR LF stays visible;
// a file that won't open gives "".
std::string StandardOutputToFile::Written() const {
  std::string text;
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

}  // namespace velkor::platform::testing
