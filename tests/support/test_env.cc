#include "test_env.h"

#include <json/reader.h>
#include <json/value.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velkor::testing {

#if defined(_WIN32)
TempDir::TempDir() {
  char base[MAX_PATH + 1];
  DWORD length = ::GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPath");
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string path = std::string(base, length) + "velkor-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(::GetTickCount() + attempt);
    if (::CreateDirectoryA(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
  }
  throw std::runtime_error("CreateDirectory");
}
#else
TempDir::TempDir() {
  char pattern[] = "/tmp/velkor-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<AdbCall> ReadAdbCalls(const std::string& logPath) {
  std::vector<AdbCall> calls;
  std::istringstream in(ReadFile(logPath));
  std::string row;
  while (std::getline(in, row)) {
    AdbCall call;
    size_t first = row.find('\t');
    size_t second = row.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    call.cwd = row.substr(0, first);
    call.line = row.substr(first + 1, second - first - 1);
    Json::Value arguments;
    Json::Reader().parse(row.substr(second + 1), arguments);
    for (const auto& argument : arguments) call.arguments.push_back(argument.asString());
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> AdbLines(const std::string& logPath) {
  std::vector<std::string> lines;
  for (const auto& call : ReadAdbCalls(logPath)) lines.push_back(call.line);
  return lines;
}

std::vector<std::string> RequestsIn(const std::string& simLog) {
  std::vector<std::string> messages;
  size_t start = 0;
  while (start < simLog.size()) {
    size_t end = simLog.find('\n', start);
    std::string message = simLog.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    if (message != "{\"method\":\"heartbeat\"}\r\n") messages.push_back(message);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return messages;
}

int HeartbeatCount(const std::string& statsPath) {
  Json::Value stats;
  if (!Json::Reader().parse(ReadFile(statsPath), stats) || !stats.isObject()) return 0;
  return stats.get("heartbeats", 0).asInt();
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

#if defined(_WIN32)
std::string TestProgramDirectory() {
  char path[MAX_PATH];
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, length < MAX_PATH ? length : 0);
  return program.substr(0, program.rfind('\\'));
}

BridgeToolMissing::BridgeToolMissing() : tool_(TestProgramDirectory() + "\\adb\\adb.exe") {
  std::filesystem::rename(tool_, tool_ + ".away");
}
#else
std::string TestProgramDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

BridgeToolMissing::BridgeToolMissing() : tool_(TestProgramDirectory() + "/adb/adb") {
  std::filesystem::rename(tool_, tool_ + ".away");
}
#endif

BridgeToolMissing::~BridgeToolMissing() {
  std::error_code ignored;
  std::filesystem::rename(tool_ + ".away", tool_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    hadValue_ = true;
    oldValue_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

#if defined(_WIN32)
bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// The code page a locale name stands for, by its codeset.
UINT CodePageOfLocale(const std::string& locale) {
  std::string codeset = locale.substr(locale.find('.') + 1);
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (codeset == "gbk" || codeset == "gb2312" || codeset == "gb18030") return 936;
  if (codeset == "utf-8" || codeset == "utf8") return CP_UTF8;
  return 0;
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& locale) : active_(CodePageOfLocale(locale) == ::GetACP()) {}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  const char* current = std::getenv("TZ");
  active_ = RunningUnderWine() && current != nullptr && zone == current;
}
#else
bool RunningUnderWine() { return false; }

ScopedLocale::ScopedLocale(const std::string& locale) : env_("LC_ALL", locale) {}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) : env_("TZ", zone) {}
#endif

}  // namespace velkor::testing

#if defined(_WIN32)
int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  // An empty value would remove the variable: the runtime's environment
  // cannot hold one, only the process's.
  if (*value == '\0') return ::SetEnvironmentVariableA(name, "") ? 0 : -1;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

int unsetenv(const char* name) { return ::_putenv_s(name, "") == 0 ? 0 : -1; }
#endif
