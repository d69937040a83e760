// SPDX-License-Identifier: Apache-2.0
#include "tool/board/recorder_reading.h"

#include "fleet/operations.h"

namespace dorvane::board {

// Each step runs only while the status is still ok, so the first failure of login, ID code or
// record skips the steps after it and is the one reported. There is no early return, so Close
// follows a failed open or login too.
Reading ReadOpened(velkor::Recorder& recorder, const std::string& password) {
  Reading reading;
  reading.status = velkor::fleet::OpenAndLogin(recorder, password);
  if (reading.status.ok()) {
    velkor::Result<std::string> idCode = recorder.IdCode();
    if (idCode.ok()) {
      reading.idCode = idCode.value();
    } else {
      // The step's name joins the failure's own words, as in "reading its ID code: no reply within
      // 5 s".
      reading.status = idCode.status().Within("reading its ID code");
    }
  }
  if (reading.status.ok()) {
    velkor::Result<velkor::Record> record = recorder.ReadRecord();
    if (record.ok()) {
      reading.record = record.value();
    } else {
      reading.status = record.status().Within("reading its record");
    }
  }
  if (reading.status.ok()) {
    // A battery the recorder does not report leaves the row ready.
    velkor::Result<int> battery = recorder.ReadBattery();
    if (battery.ok()) reading.battery = battery.value();
  }
  recorder.Close();
  return reading;
}

Reading ReadRecorder(velkor::fleet::RecorderSource& source, const std::string& serial, const std::string& password) {
  std::unique_ptr<velkor::Recorder> recorder = source.NewRecorder(serial);
  return ReadOpened(*recorder, password);
}

}  // namespace dorvane::board
