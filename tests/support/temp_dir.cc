// SPDX-License-Identifier: Apache-2.0
#include "temp_dir.h"

#include <system_error>

namespace velkor::testing {

TempDir::TempDir() : path_(MakeUniqueFolder()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken its own rights away to provoke a failure.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace velkor::testing
