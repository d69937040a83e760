// SPDX-License-Identifier: Apache-2.0
// Per-person directories for the face information: one directory for each
// person inside the storage directory, named only from safe characters of
// the request so that no request can reach outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace recsim {

constexpr std::size_t kMaxDirNameBytes = 64;

// One path component made from the identity card number, or from the name
// when the number has no usable character: only ASCII letters, digits, '-'
// and '_' are kept, at most kMaxDirNameBytes of them. When neither text has
// one, the name is "person-" and 16 hex digits of a hash of both texts.
// Never empty, never "." or "..", never contains a separator.
std::string PersonDirName(std::string_view id_card, std::string_view name);

// True for a name PersonDirName can produce.
bool IsSafeDirName(std::string_view name);

// Creates (or reuses) `root`/`dir_name` and sets `out` to its absolute path.
// Refuses an unsafe name, and an existing entry of that name that is not a
// real directory (e.g. a symbolic link).
bool CreatePersonDir(const std::filesystem::path& root,
                     const std::string& dir_name, std::filesystem::path* out,
                     std::string* error);

}  // namespace recsim
