// SPDX-License-Identifier: Apache-2.0
#include "fleet/forward_notes.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "base/adb_place.h"

namespace velkor::fleet {
namespace {

namespace fs = std::filesystem;

// Writes the forwards this process holds to a text file named after its process id, and cleans up
// from the files that ended processes left behind. Note replaces or deletes the process's own
// file. RemoveLeftByDeadRuns walks the folder, sorts the other files by whether their process
// still runs, and passes the forwards of the ended ones to a callback. NoteOf and PidOf share this
// prefix, so the names written and the names recognised change together. The mutex keeps calls to
// Note apart, because they share one temporary file.
constexpr char kNotePrefix[] = "forwards-";

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The pid a note's name carries; 0 for a file that is not a note.
std::int64_t PidOf(const std::string& name) {
  const std::string prefix = kNotePrefix;
  if (name.rfind(prefix, 0) != 0) return 0;
  const std::string digits = name.substr(prefix.size());
  // Eighteen digits fit a signed 64-bit integer, so stoll cannot overflow and throw. The digit
  // check also turns away the temporary "forwards-123.new", which gives 0.
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(digits);
}

}  // namespace

std::string ForwardNoteText(const std::map<std::uint16_t, std::string>& forwards) {
  std::string text;
  for (const auto& [port, serial] : forwards) text += serial + "\t" + std::to_string(port) + "\n";
  return text;
}

std::vector<NotedForward> ParseForwardNote(const std::string& text) {
  std::vector<NotedForward> forwards;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a note an editor saved
    // The last tab splits the line, so a serial that holds a tab stays whole. A tab at position 0
    // would mean an empty serial, and that line is skipped.
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::optional<std::uint16_t> port = ParsePort(line.substr(tab + 1));
    if (!port || *port == 0) continue;
    forwards.push_back({line.substr(0, tab), *port});
  }
  return forwards;
}

ForwardNotes::ForwardNotes(platform::Env& env, std::string folder) : env_(env), folder_(std::move(folder)) {}

std::string ForwardNotes::NoteOf(std::int64_t pid) const {
  return folder_ + env_.PathSeparator() + kNotePrefix + std::to_string(pid);
}

void ForwardNotes::Note(const std::map<std::uint16_t, std::string>& forwards) {
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path note = fs::u8path(NoteOf(env_.ProcessId()));
  std::error_code ignored;
  if (forwards.empty()) {
    fs::remove(note, ignored);
    return;
  }
  // Written beside and renamed over, so a reader never sees half a note.
  const fs::path fresh = fs::u8path(NoteOf(env_.ProcessId()) + ".new");
  {
    std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
    file << ForwardNoteText(forwards);
    if (!file) return;
  }
  fs::rename(fresh, note, ignored);
}

int ForwardNotes::RemoveLeftByDeadRuns(const std::function<Status(const NotedForward&)>& remove) {
  std::error_code error;
  std::map<std::int64_t, fs::path> notes;
  // A folder that cannot be opened gives an end iterator, so nothing is noted and the result is 0.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder_), error)) {
    std::int64_t pid = PidOf(entry.path().filename().u8string());
    if (pid != 0 && pid != env_.ProcessId()) notes[pid] = entry.path();
  }
  // Filled from every live note before the first removal: if dead run 100 and live run 200 both
  // noted port 5000, the port must be known as held when the forwards of 100 are gone through.
  std::set<std::uint16_t> heldByLiveRuns;
  std::map<fs::path, std::vector<NotedForward>> dead;
  for (const auto& [pid, path] : notes) {
    std::vector<NotedForward> noted = ParseForwardNote(ReadAll(path));
    if (env_.ProcessRuns(pid)) {
      for (const NotedForward& forward : noted) heldByLiveRuns.insert(forward.port);
    } else {
      dead[path] = std::move(noted);
    }
  }
  int removed = 0;
  for (const auto& [path, forwards] : dead) {
    for (const NotedForward& forward : forwards) {
      if (heldByLiveRuns.count(forward.port) != 0) continue;
      if (remove(forward).ok()) ++removed;
    }
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return removed;
}

}  // namespace velkor::fleet
