// A stand-in for the bridge tool, installed as adb/adb beside the test
// programs. It records how it was called and can play the part of a
// forwarding that takes a moment to come up. Set by environment:
//   FAKE_ADB_LOG             append "cwd<TAB>arguments joined by blanks<TAB>arguments as JSON" per call
//   FAKE_ADB_SLEEP_MS        pause before ending
//   FAKE_ADB_FORWARD_TRIGGER on "forward tcp:8888 ...": create this file, then
//                            wait (at most 5 s) until 127.0.0.1:8888 accepts
//   FAKE_ADB_DEVICES         what "devices" prints on standard output
//   FAKE_ADB_OFFLINE_UNTIL   fail "shell" and "forward" (not removals) with
//                            "error: device offline" until this file exists
//   FAKE_ADB_FORWARD_PORT    what "forward tcp:0 ..." prints: the port adb would
//                            have chosen (a simulator listening there itself)
//   FAKE_ADB_EXIT            exit status (default 0)
#if defined(_WIN32)
// adb.exe: the same stand-in built for Windows.
#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void AppendLog(const char* path, const std::vector<std::string>& args) {
  char cwd[4096] = "";
#if defined(_WIN32)
  if (::GetCurrentDirectoryA(sizeof cwd, cwd) >= sizeof cwd) cwd[0] = '\0';
#else
  if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
#endif
  std::string joined, json = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      joined += ' ';
      json += ',';
    }
    joined += args[i];
    json += JsonString(args[i]);
  }
  json += "]";
  std::string line = std::string(cwd) + "\t" + joined + "\t" + json + "\n";
#if defined(_WIN32)
  // Append-only access: every write lands whole at the end, as with O_APPEND.
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);  // one write
  ::CloseHandle(file);
#else
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, line.data(), line.size());  // one write: calls never interleave
  (void)ignored;
  ::close(fd);
#endif
}

bool LocalPortAccepts() {
#if defined(_WIN32)
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
#else
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8888);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
#if defined(_WIN32)
  ::closesocket(fd);
  ::WSACleanup();
#else
  ::close(fd);
#endif
  return ok;
}

void BringUpForwarding(const char* trigger) {
  std::ofstream(trigger).put('\n');
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!LocalPortAccepts() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const char* log = std::getenv("FAKE_ADB_LOG")) AppendLog(log, args);

  bool isForward = false;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "forward" && args[i + 1] != "--remove") isForward = true;
  }
  bool needsDevice = isForward;
  for (const auto& arg : args) needsDevice = needsDevice || arg == "shell";
  const char* offlineUntil = std::getenv("FAKE_ADB_OFFLINE_UNTIL");
  if (needsDevice && offlineUntil != nullptr && ::access(offlineUntil, F_OK) != 0) {
    std::fputs("error: device offline\n", stderr);
    return 1;
  }

  const char* trigger = std::getenv("FAKE_ADB_FORWARD_TRIGGER");
  if (isForward && trigger != nullptr && *trigger != '\0') BringUpForwarding(trigger);

  const char* devices = std::getenv("FAKE_ADB_DEVICES");
  if (devices != nullptr && args.size() == 1 && args[0] == "devices") {
#if defined(_WIN32)
    ::_setmode(::_fileno(stdout), _O_BINARY);  // the line ends the test gave, unchanged
#endif
    std::fputs(devices, stdout);
    std::fflush(stdout);
  }

  const char* chosenPort = std::getenv("FAKE_ADB_FORWARD_PORT");
  if (isForward && chosenPort != nullptr) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "forward" && args[i + 1] == "tcp:0") std::printf("%s\n", chosenPort);
    }
    std::fflush(stdout);
  }

  if (const char* pause = std::getenv("FAKE_ADB_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
  }
  const char* status = std::getenv("FAKE_ADB_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
