// A folder of the test's own, removed with everything in it at the end.
#ifndef VELKORCTL_TESTS_TEMP_FOLDER_H_
#define VELKORCTL_TESTS_TEMP_FOLDER_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace velkorctl::testing {

// Joins a random number to a fixed prefix under the system's temporary directory, and hands out
// paths inside that folder as strings.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("velkorctl-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would share one path_, and the first destroyed would delete the other's files.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& content) const {
    // The unnamed stream closes when this statement ends, so the content is flushed before the
    // path is returned; binary keeps "\n" from becoming "\r\n" on Windows.
    std::ofstream(File(name), std::ios::binary) << content;
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace velkorctl::testing

#endif  // VELKORCTL_TESTS_TEMP_FOLDER_H_
