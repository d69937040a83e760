// SPDX-License-Identifier: Apache-2.0
#include "face_store.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace recsim {
namespace {

// Plain range checks, so the answer does not depend on the locale. Leaving out '.' and '/' means a
// name made of these characters can be neither "..", nor a path of several components.
bool IsSafeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Drops other characters instead of replacing them: "a b/c" gives "abc". The limit counts kept
// characters, so dropped ones do not use it up.
std::string KeepSafe(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (kept.size() == kMaxDirNameBytes) break;
    if (IsSafeChar(c)) kept.push_back(c);
  }
  return kept;
}

std::uint64_t Fnv1a(std::string_view a, std::string_view b) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::string_view text) {
    for (unsigned char c : text) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  mix(a);
  // The zero byte marks where the first text ends, so ("ab", "c") and ("a", "bc") feed different
  // bytes to the hash. The explicit length is needed because a view built from the literal alone
  // would be empty.
  mix(std::string_view("\0", 1));
  mix(b);
  return h;
}

}  // namespace

std::string PersonDirName(std::string_view id_card, std::string_view name) {
  std::string kept = KeepSafe(id_card);
  if (kept.empty()) kept = KeepSafe(name);
  if (!kept.empty()) return kept;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Fnv1a(id_card, name)));
  return std::string("person-") + hex;
}

bool IsSafeDirName(std::string_view name) {
  // The extra 16 leave room for the hashed form, though that has only 7 + 16 = 23 characters.
  if (name.empty() || name.size() > kMaxDirNameBytes + 16) return false;
  for (char c : name) {
    if (!IsSafeChar(c)) return false;
  }
  return true;
}

bool CreatePersonDir(const std::filesystem::path& root,
                     const std::string& dir_name, std::filesystem::path* out,
                     std::string* error) {
  namespace fs = std::filesystem;
  if (!IsSafeDirName(dir_name)) {
    if (error) *error = "unsafe directory name";
    return false;
  }
  std::error_code ec;
  const fs::path base = fs::absolute(root, ec);
  if (ec) {
    if (error) *error = "storage directory: " + ec.message();
    return false;
  }
  const fs::path dir = base / dir_name;
  // A missing entry, or one whose status cannot be read, counts as not existing here;
  // create_directory then makes it or supplies the error.
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) {  // symlink_status: a link is not a directory
      if (error) *error = dir.string() + " exists and is not a directory";
      return false;
    }
  } else if (!fs::create_directory(dir, ec) || ec) {
    if (error) *error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  *out = dir;
  return true;
}

}  // namespace recsim
