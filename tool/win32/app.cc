// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/app.h"

namespace dorvane::win32 {

// Runs the steps in order; stopSockets is reached only after startSockets succeeded, so the
// failure path skips it.
int RunProgram(const ProgramSteps& steps) {
  steps.registerControls();
  steps.registerRestart();
  if (!steps.startSockets()) {
    steps.showMessage(steps.socketsFailedText(), steps.programName());
    return 1;
  }
  steps.runDialog();
  steps.stopSockets();
  return 0;
}

}  // namespace dorvane::win32
