// SPDX-License-Identifier: Apache-2.0
// Which adb velkorctl runs: --adb PATH; else the "adb" folder beside
// velkorctl when it holds the tool (as the installed tree lays it out);
// else adb on PATH.
#ifndef VELKORCTL_ADB_CHOICE_H_
#define VELKORCTL_ADB_CHOICE_H_

#include <functional>
#include <optional>
#include <string>

#include "base/adb_place.h"

namespace velkorctl {

// flag: --adb's value. A path without a separator is looked up on PATH, as
// a shell would; any other is run from its own folder ("/adb": the root).
velkor::AdbPlace ChooseAdb(const std::optional<std::string>& flag, const std::string& programDirectory,
                           const std::function<bool(const std::string&)>& exists, bool windows);

// The place as a person reads it: the full path tried, or "adb on PATH".
std::string AdbShown(const velkor::AdbPlace& adb, bool windows);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_CHOICE_H_
