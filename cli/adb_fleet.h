// The recorders reached through adb: the list "adb devices" gives, and one
// core session per recorder on a local port adb chooses for it.
#ifndef VELKORCTL_ADB_FLEET_H_
#define VELKORCTL_ADB_FLEET_H_

#include <memory>

#include "app.h"
#include "core/recorder_session.h"
#include "recorder_link.h"

namespace velkorctl {

// Runs adb (awaited, its output captured) through env, which must outlive
// the fleet.
std::unique_ptr<RecorderFleet> MakeAdbFleet(velkor::platform::Env& env, const AdbProgram& adb);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_FLEET_H_
