// SPDX-License-Identifier: Apache-2.0
// The services a host can open on a transport of the simulated recorder:
//   tcp:9000   one session of the command service; its replies follow their
//              plans as on the TCP endpoint, each piece in a WRTE of its own
//   shell:CMD  the commands of adb_shell.h; "shell:" alone reads lines
//   sync:      file transfer into the storage directory (adb_sync.h)
#ifndef RECORDER_SIM_ADB_STREAMS_H_
#define RECORDER_SIM_ADB_STREAMS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "adb_transport.h"

namespace recsim {

std::shared_ptr<AdbStream> MakeCommandStream(AdbConnection& connection,
                                             std::uint32_t local_id,
                                             std::uint32_t remote_id);
std::shared_ptr<AdbStream> MakeShellStream(AdbConnection& connection,
                                           std::uint32_t local_id,
                                           std::uint32_t remote_id,
                                           std::string command);
std::shared_ptr<AdbStream> MakeSyncStream(AdbConnection& connection,
                                          std::uint32_t local_id,
                                          std::uint32_t remote_id);

}  // namespace recsim

#endif  // RECORDER_SIM_ADB_STREAMS_H_
