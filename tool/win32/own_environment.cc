// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/own_environment.h"

#include "platform/child_environment.h"
#include "platform/win32/child_environment_win32.h"

namespace dorvane::win32 {

// Removes the variable through velkor's platform code, naming it by velkor's own constant, so a
// changed name there carries over here.
void ForgetVelkorctlPassword() {
  velkor::platform::RemoveFromOwnEnvironment(velkor::platform::kVelkorctlPasswordVariable);
}

}  // namespace dorvane::win32
