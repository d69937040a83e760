// SPDX-License-Identifier: Apache-2.0
// The forwards a run holds, noted in the user's runtime folder (one file
// per run, "forwards-PID", a line "SERIAL<TAB>PORT" per forward), so that a
// run killed before it could remove them does not leave them to pile up:
// the next run removes those whose run no longer runs, before it makes its
// own. A port that a running run has noted is never removed for a dead one,
// even where adb has since handed the port out again.
#ifndef VELKOR_FLEET_FORWARD_NOTES_H_
#define VELKOR_FLEET_FORWARD_NOTES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/env.h"

namespace velkor::fleet {

struct NotedForward {
  std::string serial;
  std::uint16_t port = 0;
};

// "SERIAL<TAB>PORT" lines, and back; a line that is not one is skipped.
std::string ForwardNoteText(const std::map<std::uint16_t, std::string>& forwards);
std::vector<NotedForward> ParseForwardNote(const std::string& text);

// Any thread may call any member.
class ForwardNotes {
 public:
  // Notes in folder (the runtime folder) as this process (env's id).
  ForwardNotes(platform::Env& env, std::string folder);

  // Writes what the run holds now; removes the note when it holds nothing.
  // A note that cannot be written costs only the cleanup after a kill.
  void Note(const std::map<std::uint16_t, std::string>& forwards);

  // Removes, with remove, every forward noted by a run that no longer
  // runs, then its note: the count removed. A forward whose removal fails
  // (its recorder has gone and took it along) leaves the notes all the same.
  int RemoveLeftByDeadRuns(const std::function<Status(const NotedForward&)>& remove);

 private:
  std::string NoteOf(std::int64_t pid) const;

  platform::Env& env_;
  const std::string folder_;
  std::mutex mutex_;
};

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_FORWARD_NOTES_H_
