// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "test_env.h"

namespace velkor::testing {

// Supplies the Windows side of the helpers. The two scoped objects only compare the wanted locale
// or zone with what the process already has, while setenv and unsetenv really change the
// environment.
const char kBridgeToolInFolder[] = "\\adb\\adb.exe";

std::string TestProgramDirectory() {
  char path[MAX_PATH];
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that does not fit returns MAX_PATH as its length; it is dropped, and the folder comes
  // out empty.
  std::string program(path, length < MAX_PATH ? length : 0);
  return program.substr(0, program.rfind('\\'));
}

bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and the one of Windows does not.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// The code page a locale name stands for, by its codeset.
UINT CodePageOfLocale(const std::string& locale) {
  // Without a dot, find gives npos and adding 1 wraps to 0, so the whole name is taken as the
  // codeset.
  std::string codeset = locale.substr(locale.find('.') + 1);
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (codeset == "gbk" || codeset == "gb2312" || codeset == "gb18030") return 936;
  if (codeset == "utf-8" || codeset == "utf8") return CP_UTF8;
  // No active code page is 0, so an unknown codeset leaves the locale inactive.
  return 0;
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& locale) : active_(CodePageOfLocale(locale) == ::GetACP()) {}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  const char* current = std::getenv("TZ");
  active_ = RunningUnderWine() && current != nullptr && zone == current;
}

}  // namespace velkor::testing

int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  // An empty value would remove the variable: the runtime's environment
  // cannot hold one, only the process's.
  if (*value == '\0') return ::SetEnvironmentVariableA(name, "") ? 0 : -1;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

// For _putenv_s an empty value means removal.
int unsetenv(const char* name) { return ::_putenv_s(name, "") == 0 ? 0 : -1; }
