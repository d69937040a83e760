// SPDX-License-Identifier: Apache-2.0
// Reading what the board shows of one recorder: open, log in, its ID code,
// its record and its battery. Runs on a board thread, never on the
// user-interface thread: each step waits within the session's bounds.
#ifndef DORVANE_BOARD_RECORDER_READING_H_
#define DORVANE_BOARD_RECORDER_READING_H_

#include <string>

#include "core/recorder_session.h"
#include "fleet/recorder_source.h"
#include "tool/board/board_model.h"

namespace dorvane::board {

// On a recorder not yet opened; it is closed after.
Reading ReadOpened(velkor::Recorder& recorder, const std::string& password);
// The same on a new recorder of the source.
Reading ReadRecorder(velkor::fleet::RecorderSource& source, const std::string& serial, const std::string& password);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_RECORDER_READING_H_
