// SPDX-License-Identifier: Apache-2.0
#include <filesystem>
#include <string>

#include "test_env.h"

namespace velkor::testing {

// Supplies the POSIX side of the helpers: locale and time zone are plain environment variables
// held by a ScopedEnv member, so active() stays true.
const char kBridgeToolInFolder[] = "/adb/adb";

std::string TestProgramDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

bool RunningUnderWine() { return false; }

ScopedLocale::ScopedLocale(const std::string& locale) : env_("LC_ALL", locale) {}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) : env_("TZ", zone) {}

}  // namespace velkor::testing
