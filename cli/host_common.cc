// SPDX-License-Identifier: Apache-2.0
// The parts of the host layer that are the same on every platform.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host.h"

namespace velkorctl {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

}  // namespace velkorctl
