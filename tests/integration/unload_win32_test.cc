// SPDX-License-Identifier: Apache-2.0
// How velkor.dll unloads, watched from a host program of its own: at the
// end of the process a build with a keep-alive thread pauses 5 seconds; a
// FreeLibrary while the host runs on never waits under the loader lock (a
// build with the thread stays mapped until the process ends instead); a
// library that was never called has nothing to stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

struct HostRun {
  bool ended = false;
  DWORD exitCode = 0;
  double seconds = 0;
  std::string output;
};

// Runs the host program with the variant's DLL and mode, at most 30 s.
HostRun RunHost(const std::string& variant, const std::string& mode) {
  HostRun run;
  std::string dll = std::string(VELKOR_VARIANTS_DIR) + "/" + variant + "/velkor.dll";
  for (char& c : dll) {
    if (c == '/') c = '\\';
  }
  std::string line = "\"" + std::string(VELKOR_DLL_HOST) + "\" \"" + dll + "\" " + mode;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return run;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  auto started = std::chrono::steady_clock::now();
  BOOL created = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(writeEnd);
  if (!created) {
    ::CloseHandle(readEnd);
    ADD_FAILURE() << "cannot start " << line;
    return run;
  }
  char buffer[512];
  DWORD got = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  ::CloseHandle(readEnd);
  run.ended = ::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  if (!run.ended) ::TerminateProcess(process.hProcess, 99);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return run;
}

TEST(Unload, HowEachBuildUnloads) {
  struct Case {
    const char* variant;
    const char* mode;
    double atLeast;  // seconds the whole host run takes
    double below;
    const char* mappedAfterFree;  // nullptr: no FreeLibrary
  };
  const Case cases[] = {
      // Process end with the keep-alive thread: the 5-second pause.
      {"standard", "call", 5.0, 9.0, nullptr},
      // Never called: no state, no thread, nothing to pause for.
      {"timezone", "idle", 0.0, 3.0, nullptr},
      // No keep-alive thread: no pause.
      {"early", "call", 0.0, 3.0, nullptr},
      // FreeLibrary returns at once; the pinned DLL pauses at process end.
      {"standard", "free", 5.0, 9.0, "yes"},
      // Without the thread FreeLibrary really unloads, at once.
      {"early", "free", 0.0, 3.0, "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.mode);
    HostRun run = RunHost(c.variant, c.mode);
    ASSERT_TRUE(run.ended) << "the host hung at its end: " << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_GE(run.seconds, c.atLeast) << run.output;
    EXPECT_LT(run.seconds, c.below) << run.output;
    if (c.mappedAfterFree != nullptr) {
      EXPECT_NE(run.output.find(std::string("mapped after FreeLibrary: ") + c.mappedAfterFree), std::string::npos)
          << run.output;
      size_t at = run.output.find("FreeLibrary took ");
      ASSERT_NE(at, std::string::npos) << run.output;
      EXPECT_LT(std::stoi(run.output.substr(at + 17)), 1000) << run.output;
    }
  }
}

}  // namespace
