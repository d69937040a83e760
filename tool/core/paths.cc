// SPDX-License-Identifier: Apache-2.0
#include "tool/core/paths.h"

namespace dorvane {
namespace {

bool IsSeparator(char c, const PathStyle& style) {
  return c == style.separator || (style.separator == '\\' && c == '/');
}

// Index of the last separator character, or npos.
std::size_t LastSeparator(const std::string& path, const PathStyle& style) {
  std::size_t last = std::string::npos;
  // Runs forward from the start because a trail byte can't be told from a plain character when
  // read backwards. It relies on CharLengthAt returning at least 1.
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t length = CharLengthAt(style.codePage, path, pos);
    if (length == 1 && IsSeparator(path[pos], style)) last = pos;
    pos += length;
  }
  return last;
}

}  // namespace

// The separator itself is dropped, so "/adb" gives an empty string and "/opt/adb" gives "/opt".
std::string DirectoryOf(const std::string& path, const PathStyle& style) {
  const std::size_t last = LastSeparator(path, style);
  return last == std::string::npos ? path : path.substr(0, last);
}

std::string FileNameOf(const std::string& path, const PathStyle& style) {
  const std::size_t last = LastSeparator(path, style);
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string NameWithoutExtension(const std::string& path, const PathStyle& style) {
  const std::string name = FileNameOf(path, style);
  // Walks whole characters as LastSeparator does, and keeps the last dot: "a.tar.gz" becomes
  // "a.tar". Searching the name alone keeps a dot in a directory from counting.
  std::size_t dot = std::string::npos;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t length = CharLengthAt(style.codePage, name, pos);
    if (length == 1 && name[pos] == '.') dot = pos;
    pos += length;
  }
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace dorvane
