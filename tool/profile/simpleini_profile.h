// SPDX-License-Identifier: Apache-2.0
// Private-profile (INI) files on POSIX, with the semantics of the Windows
// profile API that the Windows host uses, so one Config.ini reads the same
// on both: for the Qt host and the tests.
#ifndef DORVANE_PROFILE_SIMPLEINI_PROFILE_H_
#define DORVANE_PROFILE_SIMPLEINI_PROFILE_H_

#include <optional>
#include <string>

namespace dorvane::profile {

// The value of key in section of the file at path, like
// GetPrivateProfileString: defaultValue when the file, the section or the
// key is missing; names compared without regard to case; blanks around the
// value dropped, and one pair of enclosing quotation marks (" or ') too. The
// first of repeated keys counts. Values are never cut here: the dialog core
// keeps the first 1023 bytes.
std::string ReadValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                      const std::string& path);
// The same value, or nothing when the file, the section or the key is
// missing (or the file cannot be read).
std::optional<std::string> FindValue(const std::string& section, const std::string& key, const std::string& path);

// Sets key in section to value, like WritePrivateProfileString: creates the
// file, the section or the key where missing and keeps the rest of the file
// (other keys, comments, a UTF-8 signature). The file is replaced whole
// through a temporary file beside it, so a failed write leaves the old
// one. False when the file exists but cannot be read (it is then left
// alone rather than overwritten with the one key) or cannot be written.
bool WriteValue(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path);

}  // namespace dorvane::profile

#endif  // DORVANE_PROFILE_SIMPLEINI_PROFILE_H_
