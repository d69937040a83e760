// Small helpers the integration tests share: a temporary folder, the stand-in
// bridge tool's call log, the simulator's received bytes and counters.
#ifndef VELKOR_TESTS_TEST_ENV_H_
#define VELKOR_TESTS_TEST_ENV_H_

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velkor::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_TEST_ENV_H_
