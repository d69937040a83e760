// The POSIX environment: the system Env over the POSIX implementation of
// platform.h (the other files of this folder).
#include "platform/system_env.h"

namespace velkor::platform {

class PosixEnv final : public SystemEnv {};

Env& DefaultEnv() {
  // Never destroyed: the library's own instance may still use it from a
  // static destructor at unload.
  static Env* const env = new PosixEnv;
  return *env;
}

}  // namespace velkor::platform
