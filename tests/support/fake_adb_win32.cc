// SPDX-License-Identifier: Apache-2.0
// adb.exe: the stand-in built for Windows.
#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "fake_adb_system.h"

namespace velkor::fake_adb {

std::string CurrentDirectory() {
  char cwd[4096];
  const DWORD length = ::GetCurrentDirectoryA(sizeof cwd, cwd);
  // When the buffer is too small the call returns the size it needs, so a length of 4096 or more
  // means that cwd holds no path.
  return length > 0 && length < sizeof cwd ? std::string(cwd, length) : "";
}

void AppendWhole(const char* path, const std::string& line) {
  // Append-only access: every write lands whole at the end, as with O_APPEND.
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

bool FileExists(const char* path) { return ::_access(path, 0) == 0; }

bool LoopbackPortAccepts(int port) {
  WSADATA data;
  // Winsock has to be started before a socket can be made; the WSACleanup below balances this
  // start on each poll.
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::closesocket(fd);
  ::WSACleanup();
  return ok;
}

// In text mode the C runtime would write each \n as \r\n.
void StandardOutputAsIs() { ::_setmode(::_fileno(stdout), _O_BINARY); }

}  // namespace velkor::fake_adb
