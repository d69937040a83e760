// SPDX-License-Identifier: Apache-2.0
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

namespace velkor::testing {

// mkdtemp creates the folder and writes its unique name over the X's in pattern's own buffer, so
// pattern becomes the path.
std::string TempDir::MakeUniqueFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velkor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  return pattern;
}

}  // namespace velkor::testing
