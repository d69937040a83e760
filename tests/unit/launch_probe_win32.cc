// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "launch_probe.h"

namespace velkor::platform::testing {
namespace {

DWORD HandleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

HANDLE Of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

const char kStandInFileName[] = "adb.exe";
const char kShellWordsLine[] = "%PATH% <in >out |x";
const char kShellWordsJson[] = R"("%PATH%","<in",">out","|x")";

Program ShellExitingWith(int code) { return {"", "cmd.exe", "/c exit " + std::to_string(code)}; }

// A process that an access violation ended has its exception code for its
// exit code, which is all its parent sees of the crash; cmd.exe ends with
// that code without crashing (and without wine's crash dialog).
Program ProgramThatCrashes() { return {"", "cmd.exe", "/c exit -1073741819"}; }
const char kCrashName[] = "an access violation (0xC0000005)";

LeftBehind::LeftBehind() : handles_(HandleCount()) {}

void LeftBehind::ExpectNothing() const { EXPECT_LE(HandleCount(), handles_) << "a process handle was kept"; }

InheritablePipe::InheritablePipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  made_ = ::CreatePipe(&readEnd, &writeEnd, &inheritable, 0) != FALSE;
  if (made_) {
    read_ = reinterpret_cast<std::intptr_t>(readEnd);
    write_ = reinterpret_cast<std::intptr_t>(writeEnd);
  }
}

InheritablePipe::~InheritablePipe() {
  CloseWriteEnd();
  if (read_ != -1) ::CloseHandle(Of(read_));
}

void InheritablePipe::CloseWriteEnd() {
  if (write_ != -1) ::CloseHandle(Of(write_));
  write_ = -1;
}

bool InheritablePipe::ReadSeesEndWithin(std::chrono::milliseconds limit) {
  // A blocking read: it returns once the last writer has gone.
  const auto start = std::chrono::steady_clock::now();
  char byte;
  DWORD got = 0;
  const bool ended = !::ReadFile(Of(read_), &byte, 1, &got, nullptr) && ::GetLastError() == ERROR_BROKEN_PIPE;
  return ended && std::chrono::steady_clock::now() - start < limit;
}

}  // namespace velkor::platform::testing
