// SPDX-License-Identifier: Apache-2.0
// Dorvane's start and end, around the main dialog: what the application
// object's InitInstance does. The steps that touch the system are passed in,
// so the order and the failure path can be checked without them.
#ifndef DORVANE_WIN32_APP_H_
#define DORVANE_WIN32_APP_H_

#include <string>

namespace dorvane::win32 {

struct ProgramSteps {
  // The common control classes (the standard Windows 95 set).
  void (*registerControls)();
  // Restart after a crash, nothing more: no autosave, no recovery.
  void (*registerRestart)();
  // Windows Sockets 1.1; false when it could not be started.
  bool (*startSockets)();
  void (*stopSockets)();
  // String resource 103, the text shown when the sockets do not start.
  std::string (*socketsFailedText)();
  // The program's name: its file's name without the extension.
  std::string (*programName)();
  // A message box without owner, with an OK button.
  void (*showMessage)(const std::string& text, const std::string& caption);
  // Runs the main dialog until it ends.
  void (*runDialog)();
};

// Runs the program: the common controls, the restart registration, the
// sockets (on failure: string 103 in a box captioned with the program's name,
// and the end, without the dialog), the dialog, and the sockets' end. The
// exit code: 0, or 1 when the sockets did not start.
int RunProgram(const ProgramSteps& steps);

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_APP_H_
