// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/windows_env.h"

#include <new>

namespace velkor::platform {

Env& DefaultEnv() {
  // Built in static storage at the first call and never destroyed: the
  // library's own instance and DllMain's unload at the end of the process
  // may still use it after the C runtime has run its static destructors
  // (LevelDB's SingletonEnv does the same).
  alignas(WindowsEnv) static unsigned char storage[sizeof(WindowsEnv)];
  static WindowsEnv* const env = ::new (static_cast<void*>(storage)) WindowsEnv();
  return *env;
}

}  // namespace velkor::platform
