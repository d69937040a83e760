// SPDX-License-Identifier: Apache-2.0
// The parts of the host layer that are the same on every platform.
#include <iostream>
#include <string>

#include "host.h"

namespace velkorctl {

std::optional<std::string> StandardInputLine() {
  std::string line;
  if (!std::getline(std::cin, line) && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace velkorctl
