// The Windows environment: the system Env over the Win32 implementation of
// platform.h (the other files of this folder).
#include "platform/system_env.h"

namespace velkor::platform {

class Win32Env final : public SystemEnv {};

Env& DefaultEnv() {
  // Made at the first call, so it is destroyed only after any static object
  // whose construction used it (the library's own instance, whose unload
  // still needs it). It holds no state of its own.
  static Win32Env env;
  return env;
}

}  // namespace velkor::platform
