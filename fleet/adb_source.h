// SPDX-License-Identifier: Apache-2.0
// The recorders reached through adb: "adb devices -l" read by the library's
// one listing parser, and one core RecorderSession per recorder on a local
// port adb chooses for it, watched by a ForwardRegistry so that a run cut
// short removes what it forwarded.
#ifndef VELKOR_FLEET_ADB_SOURCE_H_
#define VELKOR_FLEET_ADB_SOURCE_H_

#include <memory>

#include "base/adb_place.h"
#include "fleet/recorder_source.h"
#include "platform/env.h"

namespace velkor::fleet {

// env must outlive the source. The sessions ask the adb server on
// ANDROID_ADB_SERVER_PORT (or 5037) directly and run the adb program when
// none listens there.
std::unique_ptr<RecorderSource> MakeAdbSource(platform::Env& env, AdbPlace adb);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_ADB_SOURCE_H_
