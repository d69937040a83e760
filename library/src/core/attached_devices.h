// SPDX-License-Identifier: Apache-2.0
// The recorders adb has attached, asked of the adb program for a front end
// that works on many at once, and the removal of a forward such a front end
// left behind. The C interface lists through its console instead
// (Library::ListDevices).
#ifndef VELKOR_CORE_ATTACHED_DEVICES_H_
#define VELKOR_CORE_ATTACHED_DEVICES_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/adb_place.h"
#include "base/device_listing.h"
#include "base/status.h"
#include "platform/env.h"

namespace velkor {

// "adb devices -l", awaited for at most limit and read by the one parser:
// every device line with its state and transport id. Failures: those of a
// run of adb (core/adb_run.h: kAdbMissing with the path it was looked for
// at in the OS's words, kAdbCrashed, kTimedOut, kAdbFailed or the cause
// adb's words name), and kReplyMalformed (no device list in what it
// printed: not adb, or a broken one).
// serverStarted, when given, is set when this run had to start adb's server.
Result<std::vector<ListedDevice>> ListAttachedDevices(platform::Env& env, const AdbPlace& adb,
                                                      std::chrono::milliseconds limit, bool* serverStarted = nullptr);

// Removes the forward of port to serial: asked of the adb server on
// serverPort directly, which costs no process, and by "adb -s SERIAL forward
// --remove tcp:PORT" (awaited for at most limit) only when no server
// listens there, as a session's own steps do.
Status RemoveForward(platform::Env& env, const AdbPlace& adb, std::uint16_t serverPort, const std::string& serial,
                     std::uint16_t port, std::chrono::milliseconds limit);

}  // namespace velkor

#endif  // VELKOR_CORE_ATTACHED_DEVICES_H_
