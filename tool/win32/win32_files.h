// SPDX-License-Identifier: Apache-2.0
// Whole files read and written by their ANSI path (as the open and save
// dialogs of the "A" functions give them), each failure a Status with the
// system's own words (UTF-8) and the path.
#ifndef DORVANE_WIN32_WIN32_FILES_H_
#define DORVANE_WIN32_WIN32_FILES_H_

#include <string>

#include "base/status.h"

namespace dorvane::win32 {

// The file's bytes; kSystem with the OS's words when it cannot be read.
velkor::Result<std::string> ReadWholeFile(const std::string& ansiPath);
// Replaces the file with bytes (creating it); kSystem with the OS's words
// when it cannot be written.
velkor::Status WriteWholeFile(const std::string& ansiPath, const std::string& bytes);

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_WIN32_FILES_H_
