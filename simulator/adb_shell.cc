// SPDX-License-Identifier: Apache-2.0
#include "adb_shell.h"

namespace recsim::adb {
namespace {

// A longer line is cut here; the rest of it up to its LF is dropped.
constexpr std::size_t kMaxLine = 4096;

// Returns views into text, so text must outlive them. CR counts as a separator, which also removes
// the CR of a CRLF line: "echo a\r" gives "echo" and "a".
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

ShellOutcome RunShellCommand(std::string_view command_line) {
  ShellOutcome outcome;
  const std::vector<std::string_view> words = Words(command_line);
  // A blank line leaves ran false and prints nothing.
  if (words.empty()) return outcome;
  outcome.ran = true;
  const std::string_view name = words.front();
  if (name == "adbenable") {
    outcome.enable_service = true;
  } else if (name == "exit") {
    outcome.exit = true;
  } else if (name == "echo") {
    // "echo" without arguments still prints the line end.
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (i > 1) outcome.output += ' ';
      outcome.output += words[i];
    }
    outcome.output += '\n';
  } else {
    outcome.output = "sh: " + std::string(name) + ": not found\n";
  }
  return outcome;
}

std::vector<ShellOutcome> InteractiveShell::Feed(std::string_view bytes) {
  std::vector<ShellOutcome> outcomes;
  while (!exited_ && !bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    if (line_.size() < kMaxLine) {
      // Takes only what still fits: with 4000 bytes held, 96 more are kept and the rest of the
      // piece is dropped.
      line_.append(piece.substr(0, kMaxLine - line_.size()));
    }
    // No LF yet: the partial line waits in line_ for the next Feed.
    if (newline == std::string_view::npos) break;
    bytes.remove_prefix(newline + 1);
    ShellOutcome outcome = RunShellCommand(line_);
    line_.clear();
    // Stays set, so the remaining bytes and later Feed calls produce no outcomes.
    if (outcome.exit) exited_ = true;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace recsim::adb
