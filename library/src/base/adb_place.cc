// SPDX-License-Identifier: Apache-2.0
#include "base/adb_place.h"

namespace velkor {

// Pure string work that turns a program's folder into the place of the adb beside it, as a path or
// as text for an error, and reads port numbers. AdbPathBesideProgram joins what AdbBesideProgram
// builds. The separator argument decides the platform, so either platform's paths can be built on
// any host, and the file system is not consulted.
const char* AdbFileName(bool windows) { return windows ? "adb.exe" : "adb"; }

std::string FolderOf(const std::string& path, char separator) {
  size_t cut = path.rfind(separator);
  return cut == std::string::npos ? path : path.substr(0, cut);
}

AdbPlace AdbBesideProgram(const std::string& programDirectory, char separator) {
  return {programDirectory + separator + "adb", AdbFileName(separator == '\\')};
}

std::string AdbPathBesideProgram(const std::string& programDirectory, char separator) {
  AdbPlace place = AdbBesideProgram(programDirectory, separator);
  return place.directory + separator + place.program;
}

std::string AdbPlaceText(const AdbPlace& adb, char separator) {
  if (adb.directory.empty()) return adb.program + " on PATH";
  const char last = adb.directory.back();
  if (last == '/' || last == separator) return adb.directory + adb.program;
  return adb.directory + separator + adb.program;
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
  std::string digits = text;
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
  // The length cap comes before the sum, so value stays at 99999 or below and cannot overflow.
  // Leading zeros count toward it: "00080" gives 80, "000080" gives nullopt.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace velkor
