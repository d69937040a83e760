// SPDX-License-Identifier: Apache-2.0
// recorder-sim for the Windows test programs, which run under wine while
// the simulator is a Linux program. Wine starts a Linux program for
// CreateProcess, but passes it none of our handles and gives us no process
// handle for it. So we listen on a loopback port of our own and start
// sim_lifeline.sh with bash: it connects back, hands us the simulator's
// standard output over that connection and ends the simulator when we close
// our end, or when this process ends in any way, so nothing is left running.
// Options that name files are handed over as Linux paths.
#include <winsock2.h>
#include <windows.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "sim_process.h"

namespace velkor::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Wine's own calls between its drive letters and Linux paths.
using UnixNameOf = char*(CDECL*)(LPCWSTR);
using DosNameOf = WCHAR*(CDECL*)(LPCSTR);

void* WineCall(const char* name) {
  FARPROC call = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name);
  if (call == nullptr) throw std::runtime_error("recorder-sim runs beside wine only; not running under wine");
  return reinterpret_cast<void*>(call);
}

// "C:\users\...\sim.log" as the Linux path wine keeps it under.
std::string UnixPath(const std::string& windowsPath) {
  std::wstring wide(windowsPath.size(), L'\0');
  wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, windowsPath.data(),
                                                        static_cast<int>(windowsPath.size()), wide.data(),
                                                        static_cast<int>(wide.size()))));
  char* unix = reinterpret_cast<UnixNameOf>(WineCall("wine_get_unix_file_name"))(wide.c_str());
  if (unix == nullptr) throw std::runtime_error("no Linux path for " + windowsPath);
  std::string path = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return path;
}

// "/bin/bash" as a Windows path ("Z:\bin\bash").
std::string DosPath(const std::string& unixPath) {
  WCHAR* dos = reinterpret_cast<DosNameOf>(WineCall("wine_get_dos_file_name"))(unixPath.c_str());
  if (dos == nullptr) throw std::runtime_error("no Windows path for " + unixPath);
  std::string path;
  for (const WCHAR* c = dos; *c != 0; ++c) path.push_back(static_cast<char>(*c));
  ::HeapFree(::GetProcessHeap(), 0, dos);
  return path;
}

std::wstring Wide(const std::string& utf8) {
  int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

bool IsWindowsPath(const std::string& text) {
  return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

class WinsockUser {
 public:
  WinsockUser() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
  }
  ~WinsockUser() { ::WSACleanup(); }
};

// A socket that closes itself.
class Socket {
 public:
  explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return s_; }
  SOCKET release() {
    SOCKET s = s_;
    s_ = INVALID_SOCKET;
    return s;
  }

 private:
  SOCKET s_;
};

// >0 readable, 0 time-out, <0 failure.
int WaitReadable(SOCKET s, std::chrono::milliseconds limit) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  long ms = limit.count() > 0 ? static_cast<long>(limit.count()) : 0;
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return ::select(0, &readable, nullptr, nullptr, &wait);
}

}  // namespace

void SimProcess::StartProgram(const std::vector<std::string>& options) {
  static WinsockUser winsock;  // for the life of the test program

  Socket listener(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener.get() == INVALID_SOCKET ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 1) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen for the simulator's keeper");
  }

  std::vector<std::string> line{"bash", VELKOR_SIM_LIFELINE, std::to_string(::ntohs(address.sin_port)),
                                VELKOR_SIM_PATH};
  for (const std::string& option : options) line.push_back(IsWindowsPath(option) ? UnixPath(option) : option);
  // The tests give options in UTF-8 (a password "café", a reply holding
  // Chinese): the wide call keeps them whole, where the ANSI one would read
  // them in the code page.
  std::wstring commandLine = Wide(velkor::JoinCommandLine(line));
  std::wstring bash = Wide(DosPath("/bin/bash"));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(bash.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    throw std::runtime_error("cannot start bash for recorder-sim");
  }
  // For a Linux program wine returns no process handle and, beside it, no
  // thread handle but whatever was on its stack: closing that could close
  // a handle of ours (the listener). Only a real process gets its handles
  // closed.
  if (started.hProcess != nullptr) {
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
  }

  int ready = WaitReadable(listener.get(), std::chrono::seconds(10));
  if (ready <= 0) {
    throw std::runtime_error("recorder-sim's keeper did not connect (" +
                             (ready == 0 ? std::string("10 s passed") : "error " + std::to_string(::WSAGetLastError())) +
                             ")");
  }
  Socket connection(::accept(listener.get(), nullptr, nullptr));
  if (connection.get() == INVALID_SOCKET) throw std::runtime_error("accept");
  lifeline_ = static_cast<std::uintptr_t>(connection.release());
}

bool SimProcess::ReadOutput(std::chrono::milliseconds limit) {
  SOCKET s = static_cast<SOCKET>(lifeline_);
  if (s == INVALID_SOCKET || WaitReadable(s, limit) <= 0) return false;
  char buffer[256];
  int got = ::recv(s, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  seen_.append(buffer, static_cast<size_t>(got));
  return true;
}

int SimProcess::Stop() {
  SOCKET s = static_cast<SOCKET>(lifeline_);
  if (s == INVALID_SOCKET) return -1;
  lifeline_ = static_cast<std::uintptr_t>(INVALID_SOCKET);
  // Our end closes for sending: the keeper ends the simulator, and the
  // connection ends once the simulator has exited and the port is free.
  ::shutdown(s, SD_SEND);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || WaitReadable(s, left) <= 0) break;
    char buffer[256];
    if (::recv(s, buffer, sizeof buffer, 0) <= 0) break;
  }
  ::closesocket(s);
  return -1;  // wine tells us nothing of a Linux program's status
}

}  // namespace velkor::testing
