#include "progress_line.h"

namespace velkorctl {

std::string ProgressText(std::size_t done, std::size_t failed, std::size_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " done, " + std::to_string(failed) + " failed";
}

ProgressLine::ProgressLine(std::ostream& out, bool enabled, std::size_t total)
    : out_(out), enabled_(enabled), total_(total) {
  std::lock_guard<std::mutex> lock(mutex_);
  Draw();
}

ProgressLine::~ProgressLine() {
  if (!enabled_) return;
  out_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
}

void ProgressLine::Count(bool ok) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (!ok) ++failed_;
  Draw();
}

void ProgressLine::Draw() {
  if (!enabled_) return;
  std::string text = "velkorctl: " + ProgressText(done_, failed_, total_);
  out_ << '\r' << text << std::flush;
  drawnWidth_ = text.size();
}

}  // namespace velkorctl
