// SPDX-License-Identifier: Apache-2.0
// velkorctl.exe as Windows runs it (under wine in the Windows build's
// tests): the stand-in adb beside the tests lists one recorder and
// "forwards" to the native recorder-sim, which listens on 8888 itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "sim_process.h"
#include "test_env.h"

namespace velkorctl {
namespace {

using ::testing::HasSubstr;
using velkor::testing::ScopedEnv;

// Runs velkorctl.exe with the arguments; its standard output and exit status.
std::pair<std::string, int> RunVelkorctl(const std::string& arguments) {
  std::string dir = velkor::testing::TestProgramDirectory();
  std::string command = "\"\"" + dir + "\\velkorctl.exe\" --adb \"" + dir + "\\adb\\adb.exe\" --audit \"" + dir +
                        "\\velkorctl-wine-audit.db\" " + arguments + "\"";
  std::string out;
  FILE* pipe = _popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  return {out, _pclose(pipe)};
}

TEST(VelkorctlUnderWine, DevicesAndInfoAgainstTheSimulator) {
  velkor::testing::SimProcess sim({"--port", "8888", "--password", "246810"});
  ScopedEnv devices("FAKE_ADB_DEVICES", "List of devices attached\r\nSIM0001\tdevice\r\n\r\n");
  ScopedEnv port("FAKE_ADB_FORWARD_PORT", "8888");
  ScopedEnv password("VELKOR_PASSWORD", "246810");
  // The stand-in adb has no server; a real one the host may run on 5037
  // must not answer instead. Nothing listens on port 1: the sessions fall
  // back to running the stand-in.
  ScopedEnv server("ANDROID_ADB_SERVER_PORT", "1");

  auto [listed, listStatus] = RunVelkorctl("devices --json");
  EXPECT_EQ(listStatus, 0);
  EXPECT_THAT(listed, HasSubstr("\"serial\":\"SIM0001\""));
  EXPECT_THAT(listed, HasSubstr("\"state\":\"device\""));

  auto [info, infoStatus] = RunVelkorctl("info --json");
  ASSERT_EQ(infoStatus, 0) << info;
  Json::Value line;
  ASSERT_TRUE(Json::Reader().parse(info, line)) << info;
  EXPECT_TRUE(line["ok"].asBool()) << info;
  EXPECT_EQ(line["values"]["id_code"].asString(), "ZFY-SIM-0001");
  EXPECT_EQ(line["values"]["width"].asInt(), 1920);
  EXPECT_THAT(info, ::testing::Not(HasSubstr("246810")));
}

// A user folder whose name the ANSI code page cannot hold: LOCALAPPDATA and
// the arguments reach velkorctl as UTF-8 through the wide calls, and the
// audit database lands in that folder, not in one of question marks.
TEST(VelkorctlUnderWine, TheDefaultAuditLandsInAUserFolderNamedInChinese) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  ASSERT_GT(length, 0u);
  const std::wstring root = std::wstring(base, length) + L"velkorctl-wine-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring folder = root + L"\\用户数据";
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VELKOR_PASSWORD", L"123456"));

  const std::string dir = velkor::testing::TestProgramDirectory();
  // A change opens (and makes) the audit before it looks for adb, which is
  // not there: the run ends with 1, the database made.
  std::wstring command =
      L"\"" + std::wstring(dir.begin(), dir.end()) + L"\\velkorctl.exe\" udisk --all --adb C:\\no-such-adb\\adb.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
  ASSERT_EQ(WaitForSingleObject(started.hProcess, 120000), WAIT_OBJECT_0);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
  SetEnvironmentVariableW(L"VELKOR_PASSWORD", nullptr);
  EXPECT_EQ(status, 1u);

  const std::wstring database = folder + L"\\velkor\\audit.db";
  EXPECT_NE(GetFileAttributesW(database.c_str()), INVALID_FILE_ATTRIBUTES);
  // The file as Linux holds it, named in UTF-8.
  using UnixNameOf = char*(CDECL*)(LPCWSTR);
  auto unixNameOf = reinterpret_cast<UnixNameOf>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  ASSERT_NE(unixNameOf, nullptr) << "not under wine";
  char* unixName = unixNameOf(database.c_str());
  ASSERT_NE(unixName, nullptr);
  const std::string linuxPath = unixName;
  HeapFree(GetProcessHeap(), 0, unixName);
  EXPECT_THAT(linuxPath, HasSubstr("/\xE7\x94\xA8\xE6\x88\xB7\xE6\x95\xB0\xE6\x8D\xAE/velkor/audit.db"));

  for (const std::wstring& path : {database + L"-wal", database + L"-shm", database}) DeleteFileW(path.c_str());
  RemoveDirectoryW((folder + L"\\velkor").c_str());
  RemoveDirectoryW(folder.c_str());
  RemoveDirectoryW(root.c_str());
}

}  // namespace
}  // namespace velkorctl
