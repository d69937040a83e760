// The recorders reached through adb: the list "adb devices" gives, and one
// core session per recorder on a local port adb chooses for it.
#ifndef VELKORCTL_ADB_FLEET_H_
#define VELKORCTL_ADB_FLEET_H_

#include <memory>

#include "app.h"
#include "core/recorder_session.h"
#include "recorder_link.h"

namespace velkorctl {

// Over the given way of running adb (awaited, its output captured).
std::unique_ptr<RecorderFleet> MakeAdbFleet(velkor::BridgeRunner runAdb);

// Runs the adb program the command line chose, through the platform.
velkor::BridgeRunner AdbRunner(const AdbProgram& adb);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_FLEET_H_
