// SPDX-License-Identifier: Apache-2.0
// What the board shows of a row: one text per column, in the user's
// language and the ANSI code page, and the figures a host draws as bars.
// Both hosts draw these as they are, so the two boards cannot drift apart.
#ifndef DORVANE_BOARD_BOARD_VIEW_H_
#define DORVANE_BOARD_BOARD_VIEW_H_

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tool/board/board_model.h"
#include "tool/board/board_texts.h"

namespace dorvane::board {

enum class BoardColumn {
  kSerial,
  kState,
  kRecordSerial,
  kIdCode,
  kUserNo,
  kUserName,
  kUnitNo,
  kUnitName,
  kBattery,
  kStorage,
  kLastAction,
  kReadiness,
  kProgress,
};
constexpr std::size_t kBoardColumnCount = 13;

// How a host may set a line apart (colour, icon); the texts say it too.
enum class LineLook { kReady, kNotReady, kLowBattery, kBusy, kGone };

struct BoardLine {
  std::string serial;  // the row's key, as adb writes it
  std::array<std::string, kBoardColumnCount> cells;
  std::optional<int> battery;   // percent, for a bar
  std::optional<int> progress;  // percent of the job, for a bar
  LineLook look = LineLook::kReady;
};

// The conversions and the clock a line needs from the host.
struct ViewContext {
  const BoardTexts& texts;
  std::function<std::string(const std::string&)> toAnsi;  // UTF-8 to the ANSI code page
  std::function<std::string(long long)> timeText;         // UTC ms as local time
};

// The title of a column's key in board_text.
const char* ColumnKey(BoardColumn column);
// The name of a job ("assign", "clock sync", ...).
std::string JobName(JobKind kind, const BoardTexts& texts);
BoardLine LineOf(const BoardRow& row, const ViewContext& context);

// How many recorders are docked (listed now) and how many of those are
// ready to be worked on (BoardRow::Ready), from the rows as they stand.
struct FleetCounts {
  std::size_t docked = 0;
  std::size_t ready = 0;
};
FleetCounts CountsOf(const std::vector<BoardRow>& rows);
// The counts as the status line shows them beside the board's own status
// ("7 docked, 5 ready"). Hosts draw it again whenever the lines change, so
// it follows every docking and every reading.
std::string FleetSummary(const std::vector<BoardRow>& rows, const BoardTexts& texts);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_VIEW_H_
