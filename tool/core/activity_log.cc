// SPDX-License-Identifier: Apache-2.0
#include "tool/core/activity_log.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace dorvane {
namespace {

// Gives 19 characters, which fit the 32 bytes. When localtime returns null the zeroed buffer
// yields "", and the line starts with its two blanks.
std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  char text[32] = {};
  // The dialog's single thread is the only caller.
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return text;
}

}  // namespace

ActivityLog::ActivityLog(std::string directory, char separator, std::string lineEnd)
    : m_strDirectory(std::move(directory)), m_strLineEnd(std::move(lineEnd)) {
  // The body reads the member because the parameter has already been moved from. With no directory
  // the path stays empty, which AppendToFile takes as no file.
  if (!m_strDirectory.empty()) m_strFilePath = m_strDirectory + separator + kLogFileName;
}

void ActivityLog::Add(const std::string& text) {
  std::string line = LocalTimeNow() + "  " + text;
  AppendToFile(line);
  m_lines.push_back(std::move(line));
  // Each call adds one line, so dropping one is enough to hold the limit.
  if (m_lines.size() > kLogPaneLines) m_lines.pop_front();
}

std::string ActivityLog::PaneText() const {
  std::string text;
  for (const std::string& line : m_lines) {
    if (!text.empty()) text += m_strLineEnd;
    text += line;
  }
  return text;
}

void ActivityLog::AppendToFile(const std::string& line) {
  if (m_strFilePath.empty()) return;
  // A log that cannot be written costs the user nothing else: every
  // failure here is ignored.
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file(m_strFilePath);
  fs::create_directories(fs::path(m_strDirectory), error);
  const std::uintmax_t size = fs::file_size(file, error);
  // A missing file sets error and skips the rotation. With 1048500 bytes, a line of 80 and a line
  // end of 2, the sum 1048582 exceeds 1048576, so the old file moves away first.
  if (!error && size + line.size() + m_strLineEnd.size() > kLogFileLimit) {
    fs::rename(file, fs::path(m_strFilePath + ".1"), error);
  }
  // Binary mode writes m_strLineEnd as given; text mode on Windows would turn "\r\n" into
  // "\r\r\n".
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << line << m_strLineEnd;
}

}  // namespace dorvane
