// SPDX-License-Identifier: Apache-2.0
#include "tool/board/board_view.h"

namespace dorvane::board {
namespace {

// Turns board rows into display lines: LineOf fills one text cell per column, the bar figures and
// a look, and FleetSummary words the counts that CountsOf takes from the same rows. Texts come
// from BoardTexts, while code page conversion and time formatting come in through ViewContext, so
// nothing here keeps state between calls. A cell's place in the array is its BoardColumn value,
// from kSerial at 0 to kProgress at 12, so the enum and kBoardColumnCount have to change together.
std::size_t Index(BoardColumn column) { return static_cast<std::size_t>(column); }

// Gone outranks whatever adbState still holds. A state without a text of its own, such as
// "recovery", is shown untranslated rather than left blank.
std::string StateText(const BoardRow& row, const BoardTexts& texts) {
  if (row.gone) return texts.Text(text::kGone);
  if (row.adbState == "device") return texts.Text(text::kStateDevice);
  if (row.adbState == "offline") return texts.Text(text::kStateOffline);
  if (row.adbState == "unauthorized") return texts.Text(text::kStateUnauthorized);
  return row.adbState;  // as adb writes it
}

// A running read hides the outcome of the one before it, and a failure outranks known values. With
// no read, no failure and no known values the cell stays empty, so a row is not called ready
// before its values are there.
std::string ReadinessText(const BoardRow& row, const ViewContext& context) {
  if (row.reading) return context.texts.Text(text::kReading);
  if (!row.readiness.ok()) return context.texts.FailureText(row.readiness, context.toAnsi);
  return row.valuesKnown ? context.texts.Text(text::kReady) : "";
}

std::string PhaseText(const JobProgress& job, const BoardTexts& texts) {
  switch (job.phase) {
    case JobPhase::kNone: return "";
    case JobPhase::kQueued: return texts.Text(text::kPhaseQueued);
    case JobPhase::kReading: return texts.Text(text::kPhaseReading);
    // The holder goes in without conversion because OnJobStep has already put it in the ANSI code
    // page.
    case JobPhase::kWaiting: return texts.Text(text::kPhaseWaiting, {{"holder", job.holder}});
    case JobPhase::kWorking: return texts.Text(text::kPhaseWorking);
    case JobPhase::kDone: return texts.Text(text::kPhaseDone);
    case JobPhase::kFailed: return texts.Text(text::kPhaseFailed);
    case JobPhase::kCancelled: return texts.Text(text::kPhaseCancelled);
  }
  // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
  // when a new phase has no text.
  return "";
}

std::string ActionText(const BoardRow& row, const ViewContext& context) {
  if (!row.lastAction) return "";
  const LastAction& action = *row.lastAction;
  const std::string result = action.result.ok() ? context.texts.Text(text::kPhaseDone)
                                                 : context.texts.FailureText(action.result, context.toAnsi);
  return context.texts.Text(text::kActionFormat, {{"what", JobName(action.what, context.texts)},
                                                  {"result", result},
                                                  {"time", context.timeText(action.utcMs)}});
}

// The first match wins, so the order ranks the looks: a recorder with a low battery and a job
// under way is kBusy, and one that is not ready does not show as kLowBattery.
LineLook LookOf(const BoardRow& row) {
  if (row.gone) return LineLook::kGone;
  if (row.job.UnderWay()) return LineLook::kBusy;
  if (!row.Ready()) return LineLook::kNotReady;
  return row.LowBattery() ? LineLook::kLowBattery : LineLook::kReady;
}

}  // namespace

const char* ColumnKey(BoardColumn column) {
  switch (column) {
    case BoardColumn::kSerial: return text::kColSerial;
    case BoardColumn::kState: return text::kColState;
    case BoardColumn::kRecordSerial: return text::kColRecordSerial;
    case BoardColumn::kIdCode: return text::kColIdCode;
    case BoardColumn::kUserNo: return text::kColUserNo;
    case BoardColumn::kUserName: return text::kColUserName;
    case BoardColumn::kUnitNo: return text::kColUnitNo;
    case BoardColumn::kUnitName: return text::kColUnitName;
    case BoardColumn::kBattery: return text::kColBattery;
    case BoardColumn::kStorage: return text::kColStorage;
    case BoardColumn::kLastAction: return text::kColAction;
    case BoardColumn::kReadiness: return text::kColReadiness;
    case BoardColumn::kProgress: return text::kColProgress;
  }
  return "";
}

std::string JobName(JobKind kind, const BoardTexts& texts) {
  switch (kind) {
    case JobKind::kAssign: return texts.Text(text::kJobAssign);
    case JobKind::kSyncClock: return texts.Text(text::kJobSync);
    case JobKind::kUdisk: return texts.Text(text::kJobUdisk);
    case JobKind::kRefresh: return texts.Text(text::kJobRefresh);
  }
  return "";
}

BoardLine LineOf(const BoardRow& row, const ViewContext& context) {
  const BoardTexts& texts = context.texts;
  BoardLine line;
  line.serial = row.adbSerial;
  auto& cells = line.cells;
  cells[Index(BoardColumn::kSerial)] = row.adbSerial;
  cells[Index(BoardColumn::kState)] = StateText(row, texts);
  // These six cells stay empty until the values are known. They are converted from UTF-8 here,
  // unlike the adb serial above, which goes in as it is.
  if (row.valuesKnown) {
    cells[Index(BoardColumn::kRecordSerial)] = context.toAnsi(row.recordSerial);
    cells[Index(BoardColumn::kIdCode)] = context.toAnsi(row.idCode);
    cells[Index(BoardColumn::kUserNo)] = context.toAnsi(row.userNo);
    cells[Index(BoardColumn::kUserName)] = context.toAnsi(row.userName);
    cells[Index(BoardColumn::kUnitNo)] = context.toAnsi(row.unitNo);
    cells[Index(BoardColumn::kUnitName)] = context.toAnsi(row.unitName);
  }
  // An unknown battery leaves the cell empty, so it cannot be taken for 0%; a value of 57 becomes
  // "57%".
  if (row.battery) cells[Index(BoardColumn::kBattery)] = std::to_string(*row.battery) + "%";
  if (row.storage) {
    cells[Index(BoardColumn::kStorage)] =
        texts.Text(*row.storage == StorageMode::kUdisk ? text::kStorageUdisk : text::kStorageNormal);
  }
  cells[Index(BoardColumn::kLastAction)] = ActionText(row, context);
  cells[Index(BoardColumn::kReadiness)] = ReadinessText(row, context);
  cells[Index(BoardColumn::kProgress)] = PhaseText(row.job, texts);
  line.battery = row.battery;
  line.progress = row.job.Percent();
  line.look = LookOf(row);
  return line;
}

// Gone rows count in neither figure, so ready can never exceed docked. Three rows of which one is
// gone and one of the others is ready give docked 2 and ready 1.
FleetCounts CountsOf(const std::vector<BoardRow>& rows) {
  FleetCounts counts;
  for (const BoardRow& row : rows) {
    if (row.gone) continue;
    ++counts.docked;
    if (row.Ready()) ++counts.ready;
  }
  return counts;
}

std::string FleetSummary(const std::vector<BoardRow>& rows, const BoardTexts& texts) {
  const FleetCounts counts = CountsOf(rows);
  return texts.Text(text::kFleetSummary,
                    {{"docked", std::to_string(counts.docked)}, {"ready", std::to_string(counts.ready)}});
}

}  // namespace dorvane::board
