// SPDX-License-Identifier: Apache-2.0
// What the fleet board's core (CFleetBoard, fleet_board.h) needs of a
// window toolkit, and nothing more. The core decides everything: which
// rows there are, every cell's text, which commands may run, what a
// message says. A host draws and forwards; the Qt host (Linux) and the
// Win32 host (a report-style SysListView32) are both thin; the tests use a
// fake one.
//
// Threads. The core has a user-interface thread (the host's, where it was
// constructed) and threads of its own: the device tracking, one reader
// per recorder being read, and one job thread. Every member of CFleetBoard
// and every call below except Post runs on the user-interface thread.
// The core's threads reach it only through Post; the user-interface
// thread never waits on a recorder, adb or the audit.
//
// A host's duties:
//
//  1. Open the board's window when the dialog asks (DialogHost::
//     OpenFleetBoard, the dialog's button IDC_FLEET_BOARD), with: the list (one column per BoardColumn, titled
//     ColumnTitle), the command buttons of BoardCommand (each labelled
//     CommandLabel and enabled as CanRun says), the "on all recorders"
//     check box (AllRowsLabel), a status line (StatusText) and the history
//     pane (HistoryTitles, HistoryLines) with its filter (a serial or a
//     person, and a time range).
//  2. Construct CFleetBoard with the parts (board_parts.h: the real ones
//     on DefaultEnv, with the audit's place and the user's name, which are
//     OS facts the host knows), the dialog's Config.ini path, language and
//     password, then call OnInitBoard(). Destroy it when the window closes:
//     that stops the tracking and cancels a job, waiting (bounded) for
//     what is under way.
//  3. Carry out Post: run the task on the user-interface thread soon, in
//     the order posted, never inside the call to Post (Qt: a queued
//     invocation; Win32: PostMessage to the board window). Tasks posted
//     after the board is destroyed may still be run; the core ignores them.
//  4. Redraw on LinesChanged (the list: Lines(), keyed by serial; keep the
//     user's selection by serial), StateChanged (buttons, status line,
//     caption) and HistoryChanged.
//  5. Forward the user's commands: OnCommand(command, selectedSerials,
//     allRows), OnHistory(filter), OnExportHistory().
//
// Texts crossing this interface are byte strings in the ANSI code page
// (UTF-8 on Linux, code page 936 on a Chinese Windows), as for the dialog
// (tool/core/host.h); the core converts what recorders, adb and the OS say
// (UTF-8) with Utf8ToAnsi before handing it over.
#ifndef DORVANE_BOARD_BOARD_HOST_H_
#define DORVANE_BOARD_BOARD_HOST_H_

#include <functional>
#include <optional>
#include <string>

#include "base/status.h"

namespace dorvane::board {

class BoardHost {
 public:
  virtual ~BoardHost() = default;

  // --- Threads (any thread) --------------------------------------------------
  // Runs task later on the user-interface thread (duty 3).
  virtual void Post(std::function<void()> task) = 0;

  // --- Drawing ----------------------------------------------------------------
  // The rows changed: draw CFleetBoard::Lines() again.
  virtual void LinesChanged() = 0;
  // The commands' enable states, the status line or the caption changed.
  virtual void StateChanged() = 0;
  // The history pane changed: draw HistoryLines() again.
  virtual void HistoryChanged() = 0;

  // --- Asking and telling the user ----------------------------------------------
  // A modal message box owned by the board window, OK only.
  virtual void ShowMessageBox(const std::string& text) = 0;
  // The open-file dialog for a roster (CSV files first, then all files):
  // the chosen path, nothing when cancelled.
  virtual std::optional<std::string> ChooseRosterFile() = 0;
  // The save-file dialog for the history's CSV (default extension .csv,
  // asking before it replaces a file): the path, nothing when cancelled.
  virtual std::optional<std::string> ChooseExportFile() = 0;

  // --- Files, texts and time ----------------------------------------------------
  // The whole file's bytes, or why not in the OS's words (kSystem).
  virtual velkor::Result<std::string> ReadFile(const std::string& path) = 0;
  // Writes the file whole (replacing it), or says why not in the OS's words.
  virtual velkor::Status WriteFile(const std::string& path, const std::string& bytes) = 0;
  // One value of Config.ini, as DialogHost::ReadProfileValue reads it.
  virtual std::string ReadProfileValue(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, const std::string& path) = 0;
  // Text conversion between UTF-8 and the ANSI code page (unchanged where
  // the code page is UTF-8). Any thread.
  virtual std::string Utf8ToAnsi(const std::string& text) = 0;
  virtual std::string AnsiToUtf8(const std::string& text) = 0;
  // The computer's clock: milliseconds since 1970-01-01 00:00 UTC.
  virtual long long UtcMilliseconds() = 0;
  // A moment as the user reads it: the local date and time,
  // "2026-01-31 17:26:11", in the ANSI code page.
  virtual std::string LocalTimeText(long long utcMs) = 0;
};

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_HOST_H_
