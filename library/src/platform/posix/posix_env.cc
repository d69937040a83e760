// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_env.h"

#include <new>

namespace velkor::platform {

Env& DefaultEnv() {
  // Built in static storage at the first call and never destroyed: the
  // library's own instance, its keep-alive thread and a host's static
  // destructors may still use it while the process ends (LevelDB's
  // SingletonEnv does the same).
  alignas(PosixEnv) static unsigned char storage[sizeof(PosixEnv)];
  static PosixEnv* const env = ::new (static_cast<void*>(storage)) PosixEnv();
  return *env;
}

}  // namespace velkor::platform
