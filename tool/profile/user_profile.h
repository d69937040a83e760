// SPDX-License-Identifier: Apache-2.0
// Config.ini of an installed Dorvane. The delivered file beside the program
// is then read-only for its users, so each user's own choice (the language)
// goes to a file of the user's own, $XDG_CONFIG_HOME/Dorvane/Config.ini,
// which is read before the delivered one. Keys the user never set keep
// coming from the delivered file, so an update's texts reach every user.
// Where the delivered file may be written (a build tree, a folder the user
// owns) it alone is read and written, as on Windows.
#ifndef DORVANE_PROFILE_USER_PROFILE_H_
#define DORVANE_PROFILE_USER_PROFILE_H_

#include <string>

namespace dorvane::profile {

// Which files a key of the delivered Config.ini comes from and goes to.
struct ProfileLayers {
  std::string userPath;     // the per-user file; empty: none (no home folder)
  bool deliveredWritable;   // the delivered file may be changed in place
};

// The per-user file by the XDG base directory rules: xdgConfigHome when it
// is an absolute path, otherwise home + "/.config"; then "/Dorvane/Config.ini".
// Empty when neither gives an absolute folder. Either argument may be null.
std::string UserConfigPath(const char* xdgConfigHome, const char* home);

// True when this process may change the file at path in place, or create
// it where it is missing.
bool MayWrite(const std::string& path);

// The layers for the delivered file at path, from this process's
// environment and rights.
ProfileLayers LayersFor(const std::string& path);

// ReadValue of the delivered file at path, the per-user file read first
// when the delivered one is read-only.
std::string ReadLayeredValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, const ProfileLayers& layers);

// WriteValue to the delivered file when it may be written, otherwise to the
// per-user file (its folders created as needed). False when neither can be
// written.
bool WriteLayeredValue(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& path, const ProfileLayers& layers);

}  // namespace dorvane::profile

#endif  // DORVANE_PROFILE_USER_PROFILE_H_
