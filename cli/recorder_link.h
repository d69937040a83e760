// What velkorctl needs of the recorders: the list adb has attached, and one
// session per recorder. The real implementation goes through adb and the
// library's core; tests hand in a fake.
#ifndef VELKORCTL_RECORDER_LINK_H_
#define VELKORCTL_RECORDER_LINK_H_

#include <memory>
#include <string>
#include <vector>

#include "outcome.h"
#include "record.h"

namespace velkorctl {

struct AttachedRecorder {
  std::string serial;  // adb's serial
  std::string state;   // adb's state: "device", "offline", "unauthorized", ...
};

struct Resolution {
  int width = 0;
  int height = 0;
};

// One recorder's session. Every call blocks for at most the reply wait of
// one exchange (or the bridge tool's time limit while opening).
class RecorderSession {
 public:
  virtual ~RecorderSession() = default;

  // Prepares the recorder and forwards a local port of its own to it, then
  // connects.
  virtual Status Open() = 0;
  // Logs in; later operations carry this password.
  virtual Status Login(const std::string& password) = 0;
  virtual Outcome<std::string> IdCode() = 0;
  virtual Outcome<Record> ReadRecord() = 0;
  virtual Status WriteRecord(const Record& record) = 0;
  virtual Status SyncClock() = 0;
  virtual Status SwitchToUdisk() = 0;
  virtual Outcome<Resolution> ReadResolution() = 0;
  virtual Outcome<int> ReadBattery() = 0;
  // Sends a message as given and returns the reply text (without its two
  // prefix bytes).
  virtual Outcome<std::string> Exchange(const std::string& message) = 0;
  // Disconnects and removes exactly this session's forward. Safe to call
  // more than once; the destructor calls it too.
  virtual void Close() = 0;
};

class RecorderFleet {
 public:
  virtual ~RecorderFleet() = default;
  virtual Outcome<std::vector<AttachedRecorder>> ListAttached() = 0;
  virtual std::unique_ptr<RecorderSession> NewSession(const std::string& serial) = 0;
  // Removes every forward a session of this fleet still holds (the end of a
  // run cut short by a signal). Must be safe to call from another thread
  // while sessions work.
  virtual void RemoveAllForwards() = 0;
};

}  // namespace velkorctl

#endif  // VELKORCTL_RECORDER_LINK_H_
