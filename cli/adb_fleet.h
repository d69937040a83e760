// The recorders reached through adb: the list "adb devices" gives, and one
// session per recorder on a local port adb chooses for it.
#ifndef VELKORCTL_ADB_FLEET_H_
#define VELKORCTL_ADB_FLEET_H_

#include <memory>

#include "app.h"
#include "recorder_link.h"

namespace velkorctl {

std::unique_ptr<RecorderFleet> MakeAdbFleet(const AdbProgram& adb);

}  // namespace velkorctl

#endif  // VELKORCTL_ADB_FLEET_H_
