// SPDX-License-Identifier: Apache-2.0
// The UTF-8 Config.ini of the source tree, read line by line as it stands,
// for comparing with the code page 936 copy the Windows program reads
// through the profile API.
#ifndef DORVANE_WIN32_TESTS_SOURCE_CONFIG_H_
#define DORVANE_WIN32_TESTS_SOURCE_CONFIG_H_

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace dorvane::win32::testing {

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of key in [section] of the file at path, as its line holds it;
// empty when there is none.
inline std::string SourceValue(const std::string& path, const std::string& section, const std::string& key) {
  std::istringstream lines(ReadFileBytes(path));
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
    } else if (current == section && line.compare(0, key.size() + 1, key + "=") == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return std::string();
}

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_SOURCE_CONFIG_H_
