// SPDX-License-Identifier: Apache-2.0
// Where adb is, and the numbers it speaks in: the rule "adb in the folder
// beside the program" that the library, Dorvane and velkorctl all follow,
// and the one decimal port parse (adb's "forward tcp:0" answer, the
// ANDROID_ADB_SERVER_PORT variable).
#ifndef VELKOR_BASE_ADB_PLACE_H_
#define VELKOR_BASE_ADB_PLACE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

// adb's folder and file name. An empty folder means: looked up on PATH.
struct AdbPlace {
  std::string directory;
  std::string program;
};

// "adb.exe" on Windows, "adb" elsewhere.
const char* AdbFileName(bool windows);
// The folder of a full path: everything before its last separator (the
// path itself when it has none).
std::string FolderOf(const std::string& path, char separator);
// The "adb" folder beside the program: PROGRAM_DIR<sep>adb, holding
// AdbFileName. Windows is told by the separator ('\\').
AdbPlace AdbBesideProgram(const std::string& programDirectory, char separator);
// Its full path: PROGRAM_DIR<sep>adb<sep>adb[.exe].
std::string AdbPathBesideProgram(const std::string& programDirectory, char separator);
// The place as a person reads it in an error: the full path that was tried
// (no doubled separator after a root such as "/"), or "adb on PATH".
std::string AdbPlaceText(const AdbPlace& adb, char separator);

// A port: one decimal number in 1..65535 with nothing else around it but
// trailing line ends. nullopt otherwise.
std::optional<std::uint16_t> ParsePort(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_BASE_ADB_PLACE_H_
