// SPDX-License-Identifier: Apache-2.0
// Splitting the paths the host hands over (the program file, a chosen
// picture). The split walks characters of the code page, so the trail byte
// 0x5C of a double-byte character is never taken for a backslash.
#ifndef DORVANE_CORE_PATHS_H_
#define DORVANE_CORE_PATHS_H_

#include <string>

#include "tool/core/code_page.h"

namespace dorvane {

struct PathStyle {
  char separator;  // '\\' on Windows (where '/' separates too), '/' on POSIX
  CodePage codePage;
};

// Everything before the last separator; the whole path when it has none.
std::string DirectoryOf(const std::string& path, const PathStyle& style);
// Everything after the last separator; the whole path when it has none.
std::string FileNameOf(const std::string& path, const PathStyle& style);
// The file name without its extension (from its last '.'), the program's
// name used as the caption of the tool's fixed messages. A name that is all
// extension (".x") is kept whole.
std::string NameWithoutExtension(const std::string& path, const PathStyle& style);

}  // namespace dorvane

#endif  // DORVANE_CORE_PATHS_H_
