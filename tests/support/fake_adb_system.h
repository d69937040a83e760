// SPDX-License-Identifier: Apache-2.0
// What the stand-in bridge tool needs of the system, one implementation per
// platform (fake_adb_posix.cc, fake_adb_win32.cc).
#ifndef VELKOR_TESTS_FAKE_ADB_SYSTEM_H_
#define VELKOR_TESTS_FAKE_ADB_SYSTEM_H_

#include <string>

namespace velkor::fake_adb {

std::string CurrentDirectory();  // "" when unknown
// Appends the line to the file in one write, so that calls running at the
// same time never interleave.
void AppendWhole(const char* path, const std::string& line);
bool FileExists(const char* path);
// True when something accepts a connection on 127.0.0.1:port.
bool LoopbackPortAccepts(int port);
// Standard output passes the bytes unchanged (no line-end translation).
void StandardOutputAsIs();

}  // namespace velkor::fake_adb

#endif  // VELKOR_TESTS_FAKE_ADB_SYSTEM_H_
