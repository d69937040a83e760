// SPDX-License-Identifier: Apache-2.0
#include "tool/profile/user_profile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "tool/profile/simpleini_profile.h"

namespace dorvane::profile {
namespace {

namespace fs = std::filesystem;

// Decides which of two Config.ini files a setting is read from and written to. LayersFor settles
// the per-user path and the delivered file's rights once; the layered read and write take that
// result, so both follow the same choice while they share it.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool UsesUserFile(const ProfileLayers& layers) { return !layers.deliveredWritable && !layers.userPath.empty(); }

}  // namespace

std::string UserConfigPath(const char* xdgConfigHome, const char* home) {
  std::string base;
  if (IsAbsolute(xdgConfigHome)) {
    base = xdgConfigHome;
  } else if (IsAbsolute(home)) {
    // Reached also when XDG_CONFIG_HOME is relative: "conf" with home "/home/u" gives
    // "/home/u/.config/Dorvane/Config.ini".
    base = std::string(home) + "/.config";
  } else {
    return "";
  }
  return base + "/Dorvane/Config.ini";
}

bool MayWrite(const std::string& path) {
  std::error_code error;
  if (fs::exists(path, error)) return ::access(path.c_str(), W_OK) == 0;
  const fs::path folder = fs::path(path).parent_path();
  // Creating a file needs write and search rights on its folder; a bare file name has an empty
  // parent, hence ".".
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

ProfileLayers LayersFor(const std::string& path) {
  return ProfileLayers{UserConfigPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), MayWrite(path)};
}

std::string ReadLayeredValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, const ProfileLayers& layers) {
  if (UsesUserFile(layers)) {
    // A key the user set to an empty value still counts as found and hides the delivered one.
    if (auto value = FindValue(section, key, layers.userPath)) return *value;
  }
  return ReadValue(section, key, defaultValue, path);
}

bool WriteLayeredValue(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& path, const ProfileLayers& layers) {
  if (!UsesUserFile(layers)) return WriteValue(section, key, value, path);
  std::error_code error;
  fs::create_directories(fs::path(layers.userPath).parent_path(), error);
  // The error code is tested because create_directories also returns false when the folders
  // already exist.
  if (error) return false;
  return WriteValue(section, key, value, layers.userPath);
}

}  // namespace dorvane::profile
