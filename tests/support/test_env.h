// SPDX-License-Identifier: Apache-2.0
// Small helpers the tests share: files, the stand-in bridge tool's call log,
// the simulator's received bytes and counters, the environment, locale and
// time zone of a case.
#ifndef VELKOR_TESTS_TEST_ENV_H_
#define VELKOR_TESTS_TEST_ENV_H_

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

#if defined(_WIN32)
// The POSIX calls the tests use, for the Windows build. They change the C
// runtime's environment and the process's own, which children inherit.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#endif

namespace velkor::testing {

// The separator the library puts between a folder and a name.
#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// One call of the stand-in bridge tool.
struct AdbCall {
  std::string cwd;
  std::string line;                    // arguments joined by blanks
  std::vector<std::string> arguments;  // as the tool received them
};
std::vector<AdbCall> ReadAdbCalls(const std::string& logPath);
std::vector<std::string> AdbLines(const std::string& logPath);

// The messages in a simulator log (split after each LF), without heartbeats.
std::vector<std::string> RequestsIn(const std::string& simLog);
// How many heartbeats the simulator has counted so far (from its stats file).
int HeartbeatCount(const std::string& statsPath);

// Polls condition every 10 ms until it holds or the limit passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Folder of the running test program; the stand-in tool is in its "adb".
std::string TestProgramDirectory();
// The stand-in tool's place below that folder.
extern const char kBridgeToolInFolder[];

// Moves the stand-in bridge tool away for the lifetime of the object, as if
// it were missing.
class BridgeToolMissing {
 public:
  BridgeToolMissing();
  ~BridgeToolMissing();
  BridgeToolMissing(const BridgeToolMissing&) = delete;
  BridgeToolMissing& operator=(const BridgeToolMissing&) = delete;

 private:
  std::string tool_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

// Runs a case in the ANSI code page of a locale ("zh_CN.GBK", "zh_CN.UTF-8").
// POSIX: the library reads LC_ALL at each call, so the object sets it for
// its lifetime. Windows: the code page belongs to the computer (under wine
// to the process, taken from LANG when it starts), so the object changes
// nothing and active() tells whether the code page is the locale's: 936
// for GBK, 65001 for UTF-8. A case that is not active is left out.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& locale);
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool active() const { return active_; }

 private:
#if !defined(_WIN32)
  ScopedEnv env_;
#endif
  bool active_ = true;
};

// Runs a case in a time zone given as a TZ text ("CST-8", "EST5").
// POSIX: sets TZ for the object's lifetime. Windows: the zone is the
// computer's; under wine it is the one TZ named when the process started,
// and active() tells whether that is this zone. On Windows itself no case
// is active.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  bool active() const { return active_; }

 private:
#if !defined(_WIN32)
  ScopedEnv env_;
#endif
  bool active_ = true;
};

// Whether this Windows program runs under wine (always false on POSIX).
bool RunningUnderWine();

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_TEST_ENV_H_
