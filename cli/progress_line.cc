// SPDX-License-Identifier: Apache-2.0
#include "progress_line.h"

namespace velkorctl {

// Keeps one terminal line up to date by returning to its start and writing over it. Show and Say
// share the drawn text and its width under one mutex, and the destructor blanks that width.
std::string ProgressText(const velkor::fleet::ProgressCounts& counts) {
  return std::to_string(counts.done) + "/" + std::to_string(counts.total) + " done, " + std::to_string(counts.failed) +
         " failed";
}

ProgressLine::ProgressLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}

ProgressLine::~ProgressLine() {
  if (!enabled_ || drawnWidth_ == 0) return;
  out_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
}

void ProgressLine::Show(const velkor::fleet::ProgressCounts& counts) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = "velkorctl: " + ProgressText(counts);
  // A shorter line than the last leaves none of the last behind.
  std::string pad(drawnWidth_ > text.size() ? drawnWidth_ - text.size() : 0, ' ');
  out_ << '\r' << text << pad << std::flush;
  // The padding counts as drawn: 28 characters over 30 leave the width at 30.
  drawnWidth_ = text.size() + pad.size();
  drawn_ = text;
}

void ProgressLine::Say(const std::string& line) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string pad(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' ');
  // The line break moves the message up, and the progress text is drawn again on the fresh row
  // below.
  out_ << '\r' << line << pad << '\n' << drawn_ << std::flush;
  drawnWidth_ = drawn_.size();
}

}  // namespace velkorctl
