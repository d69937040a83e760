// The live progress line on a terminal: how many recorders are done, how
// many failed, of how many. Written over itself with a carriage return and
// cleared at the end; nothing at all when the stream is not a terminal.
#ifndef VELKORCTL_PROGRESS_LINE_H_
#define VELKORCTL_PROGRESS_LINE_H_

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace velkorctl {

std::string ProgressText(std::size_t done, std::size_t failed, std::size_t total);

class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool enabled, std::size_t total);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One recorder has ended; thread-safe.
  void Count(bool ok);

 private:
  void Draw();

  std::ostream& out_;
  const bool enabled_;
  const std::size_t total_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t drawnWidth_ = 0;
  std::mutex mutex_;
};

}  // namespace velkorctl

#endif  // VELKORCTL_PROGRESS_LINE_H_
