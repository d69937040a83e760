// SPDX-License-Identifier: Apache-2.0
// A fresh folder for one test, removed with everything in it afterwards.
#ifndef VELKOR_TESTS_TEMP_DIR_H_
#define VELKOR_TESTS_TEMP_DIR_H_

#include <filesystem>
#include <string>

namespace velkor::testing {

class TempDir {
 public:
  TempDir();  // throws when no folder can be made
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The same folder, for joining with "/".
  std::filesystem::path root() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  // The platform's part: a folder no one else has, under the system's
  // temporary folder.
  static std::string MakeUniqueFolder();

  std::string path_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_TEMP_DIR_H_
