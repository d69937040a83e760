/*
 * Makes a new folder from a pattern ending in six X's, writing the name into the caller's own
 * buffer. It tries up to 1000 names and gives up early on failures that another name would not
 * cure.
 */
#include "posix_compat.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

extern "C" char* mkdtemp(char* pattern) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t length = pattern == nullptr ? 0 : std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  char* suffix = pattern + length - 6;
  // Different for each call, process and moment; a name that exists
  // already only costs another try.
  unsigned long long seed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The counter runs on between calls, so calls that share a seed within one clock tick still
    // try different names.
    unsigned long long value = seed + 0x9E3779B97F4A7C15ull * ++counter;
    for (int i = 0; i < 6; ++i) {
      suffix[i] = kLetters[value % 36];
      value /= 36;
    }
    if (CreateDirectoryA(pattern, nullptr)) return pattern;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
      return nullptr;
    }
  }
  errno = EEXIST;
  return nullptr;
}
