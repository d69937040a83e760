// The Windows environment: the system Env over the Win32 implementation of
// platform.h (the other files of this folder).
#include "platform/system_env.h"

namespace velkor::platform {

class Win32Env final : public SystemEnv {};

Env& DefaultEnv() {
  // Never destroyed: DllMain's unload may still use it after the C
  // runtime has begun to end the process.
  static Env* const env = new Win32Env;
  return *env;
}

}  // namespace velkor::platform
