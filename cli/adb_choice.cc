// SPDX-License-Identifier: Apache-2.0
#include "adb_choice.h"

namespace velkorctl {
namespace {

char Separator(bool windows) { return windows ? '\\' : '/'; }

}  // namespace

velkor::AdbPlace ChooseAdb(const std::optional<std::string>& flag, const std::string& programDirectory,
                           const std::function<bool(const std::string&)>& exists, bool windows) {
  if (flag) {
    std::size_t cut = flag->find_last_of(windows ? "/\\" : "/");
    if (cut == std::string::npos) return {"", *flag};
    // The root keeps its separator: "/adb" is run as /adb, never looked up
    // on PATH as "adb".
    std::string folder = flag->substr(0, cut == 0 || (*flag)[cut - 1] == ':' ? cut + 1 : cut);
    return {folder, flag->substr(cut + 1)};
  }
  if (!programDirectory.empty()) {
    velkor::AdbPlace beside = velkor::AdbBesideProgram(programDirectory, Separator(windows));
    if (exists(velkor::AdbPathBesideProgram(programDirectory, Separator(windows)))) return beside;
  }
  return {"", velkor::AdbFileName(windows)};
}

std::string AdbShown(const velkor::AdbPlace& adb, bool windows) {
  return velkor::AdbPlaceText(adb, Separator(windows));
}

}  // namespace velkorctl
