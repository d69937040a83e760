// SPDX-License-Identifier: Apache-2.0
// What of our environment a program we start does not get: our secrets.
// adb, and the adb server it may leave running long after we have ended,
// would otherwise keep the password where anyone who may read a process's
// environment (ps eww, /proc/PID/environ) finds it. The one list of those
// variables is here; each platform's launches build the child's environment
// from ours with them left out.
#ifndef VELKOR_PLATFORM_CHILD_ENVIRONMENT_H_
#define VELKOR_PLATFORM_CHILD_ENVIRONMENT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::platform {

// velkorctl's password. Only velkorctl reads it, and takes it out of its own
// environment at its start; Dorvane, which never reads it, does so too, for
// the launches that cannot be handed an environment (Windows' shell
// execution hands the program ours as it is).
inline constexpr const char kVelkorctlPasswordVariable[] = "VELKOR_PASSWORD";

// The environment variables that hold a secret of ours: velkorctl's
// password, and the early build's login password (which the library reads
// at each login, so it stays in the environment of a program using it).
inline constexpr const char* kOurSecrets[] = {kVelkorctlPasswordVariable, "VELKOR_EARLY_PASSWORD"};

// Whether the names are the same; ignoreCase for Windows, whose names are
// the same in any case. Only ASCII letters fold: our names are ASCII.
template <typename Char>
bool SameVariableName(std::basic_string_view<Char> name, std::string_view ours, bool ignoreCase) {
  if (name.size() != ours.size()) return false;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    Char a = name[i];
    char b = ours[i];
    if (ignoreCase) {
      if (a >= 'a' && a <= 'z') a = static_cast<Char>(a - 'a' + 'A');
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    }
    if (a != static_cast<Char>(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

// Whether an environment entry ("NAME=value") holds one of our secrets.
// Windows keeps entries such as "=C:=C:\dir", whose name starts with '=':
// the name ends at the first '=' after its first character.
template <typename Char>
bool IsOurSecret(std::basic_string_view<Char> entry, bool ignoreCase) {
  const std::size_t end = entry.find(static_cast<Char>('='), 1);
  const std::basic_string_view<Char> name = entry.substr(0, end);
  for (const char* secret : kOurSecrets) {
    if (SameVariableName(name, secret, ignoreCase)) return true;
  }
  return false;
}

// The entries of a null-terminated list (POSIX's environ) without our
// secrets, in their order.
inline std::vector<std::string> EntriesWithoutOurSecrets(const char* const* entries) {
  std::vector<std::string> kept;
  for (const char* const* entry = entries; entry != nullptr && *entry != nullptr; ++entry) {
    if (!IsOurSecret(std::string_view(*entry), false)) kept.emplace_back(*entry);
  }
  return kept;
}

// A Windows environment block ("A=1\0B=2\0\0", as GetEnvironmentStrings
// gives it) without our secrets, in its order (CreateProcess wants the
// block sorted, and it already is); ends with the two nulls.
template <typename Char>
std::basic_string<Char> BlockWithoutOurSecrets(const Char* block) {
  std::basic_string<Char> kept;
  for (const Char* entry = block; entry != nullptr && *entry != 0;) {
    const std::basic_string_view<Char> text(entry);
    if (!IsOurSecret(text, true)) {
      kept.append(text);
      kept.push_back(0);
    }
    entry += text.size() + 1;
  }
  kept.push_back(0);
  if (kept.size() == 1) kept.push_back(0);  // an empty block is two nulls too
  return kept;
}

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_CHILD_ENVIRONMENT_H_
