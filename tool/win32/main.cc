// SPDX-License-Identifier: Apache-2.0
// Dorvane.exe: the configuration tool for Windows. An ANSI program: every
// text it shows or stores is in the computer's ANSI code page (936 on a
// Simplified Chinese Windows), as are its own texts.
// Windows Sockets 2's header before windows.h, which would bring the first.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tool/core/control_ids.h"
#include "tool/core/library_api.h"
#include "tool/core/paths.h"
#include "tool/win32/app.h"
#include "tool/win32/board_window.h"
#include "tool/win32/dorvane_window.h"
#include "tool/win32/own_environment.h"
#include "tool/win32/win32_dialog_host.h"

namespace {

using dorvane::win32::ProgramSteps;

HINSTANCE g_instance = nullptr;

void RegisterControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
}

void RegisterRestart() { RegisterApplicationRestart(L"", 0); }

bool StartSockets() {
  WSADATA data{};
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void StopSockets() { WSACleanup(); }

std::string LoadText(UINT id) {
  std::vector<char> text(1024, '\0');
  const int length = LoadStringA(g_instance, id, text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string SocketsFailedText() { return LoadText(IDS_SOCKETS_INIT_FAILED); }

std::string ProgramName() {
  dorvane::win32::Win32DialogHost host(g_instance, nullptr, nullptr);
  const dorvane::PathStyle style{host.PathSeparator(), host.TextCodePage()};
  return dorvane::NameWithoutExtension(host.ProgramPath(), style);
}

void ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void RunDialog() {
  // velkor is linked at load time: without velkor.dll beside it the program
  // does not start.
  static const dorvane::LibraryApi library = dorvane::RealLibrary();
  dorvane::win32::RunMainDialog(g_instance, library);
  // A board still open ends with the dialog: its threads stop while the
  // program's statics are still there.
  dorvane::win32::BoardWindow::CloseCurrent();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  dorvane::win32::ForgetVelkorctlPassword();
  g_instance = instance;
  const ProgramSteps steps{RegisterControls, RegisterRestart, StartSockets,  StopSockets,
                           SocketsFailedText, ProgramName,     ShowMessage,   RunDialog};
  return dorvane::win32::RunProgram(steps);
}
