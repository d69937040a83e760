// SPDX-License-Identifier: Apache-2.0
// The activity log: one line per command with its time and result, kept for
// the dialog's pane (the latest lines, most recent last) and appended to
// dorvane.log in the user's data folder, which is rotated at a size limit.
//
// The lines are written by the dialog from command names and results only:
// no text the user typed reaches them, so no password does.
#ifndef DORVANE_CORE_ACTIVITY_LOG_H_
#define DORVANE_CORE_ACTIVITY_LOG_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace dorvane {

constexpr char kLogFileName[] = "dorvane.log";
// At this size the file becomes dorvane.log.1 (replacing an older one) and
// a new file begins.
constexpr std::uintmax_t kLogFileLimit = 1024 * 1024;
constexpr std::size_t kLogPaneLines = 200;

class ActivityLog {
 public:
  // directory: where dorvane.log goes ("" keeps no file); lineEnd: the
  // line end of the file and the pane.
  ActivityLog(std::string directory, char separator, std::string lineEnd);

  // Adds one line, "YYYY-MM-DD HH:MM:SS  text", with the local time now.
  void Add(const std::string& text);
  // The pane's text: the latest lines, most recent last.
  std::string PaneText() const;
  // The file's path, "" when there is none.
  std::string FilePath() const { return m_strFilePath; }

 private:
  void AppendToFile(const std::string& line);

  std::string m_strDirectory;
  std::string m_strFilePath;
  std::string m_strLineEnd;
  std::deque<std::string> m_lines;
};

}  // namespace dorvane

#endif  // DORVANE_CORE_ACTIVITY_LOG_H_
