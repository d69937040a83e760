// SPDX-License-Identifier: Apache-2.0
// The live progress line on a terminal: how many recorders are done, how
// many failed, of how many, as the fleet counts them. Written over itself
// with a carriage return and cleared at the end; nothing at all when the
// stream is not a terminal.
#ifndef VELKORCTL_PROGRESS_LINE_H_
#define VELKORCTL_PROGRESS_LINE_H_

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

#include "fleet/progress.h"

namespace velkorctl {

std::string ProgressText(const velkor::fleet::ProgressCounts& counts);

class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool enabled);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws the counts over what was drawn; thread-safe.
  void Show(const velkor::fleet::ProgressCounts& counts);
  // A line of its own above the progress line (which is drawn again);
  // thread-safe. Nothing when the stream is not a terminal.
  void Say(const std::string& line);

 private:
  std::ostream& out_;
  const bool enabled_;
  std::size_t drawnWidth_ = 0;
  std::string drawn_;
  std::mutex mutex_;
};

}  // namespace velkorctl

#endif  // VELKORCTL_PROGRESS_LINE_H_
