// SPDX-License-Identifier: Apache-2.0
// The fleet board's texts: the names it looks up in Config.ini, the one
// table from a velkor::Cause to the words the board shows for it, and the
// lookup of a text in the chosen language.
//
// The board's texts live in sections of their own (each value at most
// kProfileValueSize - 1 bytes, as the dialog reads its own), keyed
// "chinese" and "english" like the dialog's. Like every text of the tool
// they are bytes in the ANSI code page: UTF-8 on Linux, code page 936 in
// the Windows copy of Config.ini. A text missing from Config.ini shows as
// its key, so a gap is seen rather than hidden.
#ifndef DORVANE_BOARD_BOARD_TEXTS_H_
#define DORVANE_BOARD_BOARD_TEXTS_H_

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "tool/core/host.h"
#include "tool/core/message_format.h"
#include "tool/core/texts.h"

namespace dorvane::board {

// The sections, in the order they are searched.
constexpr char kSectionBoardText[] = "board_text";        // caption, columns, buttons
constexpr char kSectionBoardState[] = "board_state";      // states, phases, job names
constexpr char kSectionBoardHistory[] = "board_history";  // the history: columns, messages
constexpr char kSectionBoardMessage[] = "board_message";  // messages and the status line
constexpr char kSectionBoardCause[] = "board_cause";      // the causes, first half
constexpr char kSectionBoardCauseMore[] = "board_cause_more";
constexpr std::size_t kBoardSectionCount = 6;
extern const char* const kBoardSections[kBoardSectionCount];

// Every key of the board's texts, with its section: what the completeness
// test checks in both languages.
struct BoardTextKey {
  const char* section;
  const char* key;
};

namespace text {
// board_text
constexpr char kCaption[] = "window";
constexpr char kColSerial[] = "col_serial";
constexpr char kColState[] = "col_state";
constexpr char kColRecordSerial[] = "col_record";
constexpr char kColIdCode[] = "col_id_code";
constexpr char kColUserNo[] = "col_user_no";
constexpr char kColUserName[] = "col_user_name";
constexpr char kColUnitNo[] = "col_unit_no";
constexpr char kColUnitName[] = "col_unit_name";
constexpr char kColBattery[] = "col_battery";
constexpr char kColStorage[] = "col_storage";
constexpr char kColAction[] = "col_action";
constexpr char kColReadiness[] = "col_ready";
constexpr char kColProgress[] = "col_progress";
constexpr char kAssign[] = "assign";
constexpr char kSyncClock[] = "sync";
constexpr char kUdisk[] = "udisk";
constexpr char kRefresh[] = "refresh";
constexpr char kCancel[] = "cancel";
constexpr char kClearGone[] = "clear_gone";
constexpr char kAllRows[] = "all_rows";
constexpr char kHistory[] = "history";
constexpr char kExport[] = "export";
// The file dialogs' types, each naming its patterns as Windows shows them.
constexpr char kFilesCsv[] = "files_csv";
constexpr char kFilesAll[] = "files_all";
// board_state
constexpr char kStateDevice[] = "state_device";
constexpr char kStateOffline[] = "state_offline";
constexpr char kStateUnauthorized[] = "state_unauthorized";
constexpr char kGone[] = "gone";
constexpr char kReady[] = "ready";
constexpr char kReading[] = "reading";
constexpr char kStorageNormal[] = "storage_normal";
constexpr char kStorageUdisk[] = "storage_udisk";
constexpr char kJobAssign[] = "job_assign";
constexpr char kJobSync[] = "job_sync";
constexpr char kJobUdisk[] = "job_udisk";
constexpr char kJobRefresh[] = "job_refresh";
constexpr char kPhaseQueued[] = "phase_queued";
constexpr char kPhaseReading[] = "phase_reading";
constexpr char kPhaseWaiting[] = "phase_waiting";  // {holder}
constexpr char kPhaseWorking[] = "phase_working";
constexpr char kPhaseDone[] = "phase_done";
constexpr char kPhaseFailed[] = "phase_failed";
constexpr char kPhaseCancelled[] = "phase_cancelled";
constexpr char kActionFormat[] = "action";  // {what} {result} {time}
constexpr char kFailureFormat[] = "failure";  // {cause} {detail}
// board_history
constexpr char kHistTime[] = "hist_time";
constexpr char kHistPc[] = "hist_pc";
constexpr char kHistSerial[] = "hist_serial";
constexpr char kHistOperation[] = "hist_operation";
constexpr char kHistState[] = "hist_state";
constexpr char kHistUserNo[] = "hist_user_no";
constexpr char kHistUserName[] = "hist_user_name";
constexpr char kHistUnit[] = "hist_unit";
constexpr char kHistResult[] = "hist_result";
// The filter's time range: at or after, and before.
constexpr char kHistSince[] = "hist_since";
constexpr char kHistUntil[] = "hist_until";
// The audit's words that no job name says: the raw message, a change begun.
constexpr char kOpSend[] = "op_send";
constexpr char kAuditStarted[] = "audit_started";
// board_message
constexpr char kNoneChosen[] = "none_chosen";
constexpr char kJobRunning[] = "job_running";
constexpr char kRosterUnreadable[] = "roster_unreadable";  // {file} {cause}
constexpr char kRosterProblems[] = "roster_problems";      // {file} {count} {problems}
constexpr char kRosterNotReached[] = "roster_not_reached"; // {rows}
constexpr char kNotInRoster[] = "not_in_roster";
constexpr char kJobDone[] = "job_done";                    // {what} {done} {failed}
constexpr char kCancelling[] = "cancelling";
constexpr char kTracking[] = "tracking";                   // {count}
constexpr char kTrackingTrouble[] = "tracking_trouble";    // {cause}
constexpr char kNoAudit[] = "no_audit";
constexpr char kFleetSummary[] = "fleet_summary";          // {docked} {ready}
constexpr char kNotOpened[] = "not_opened";                // {cause}
// board_history, beside the columns
constexpr char kHistoryNone[] = "history_none";
constexpr char kHistoryFailed[] = "history_failed";        // {cause}
constexpr char kHistorySaved[] = "history_saved";          // {file} {count}
constexpr char kHistoryNotSaved[] = "history_not_saved";   // {file} {cause}
}  // namespace text

// Every key above, with its section.
extern const BoardTextKey kBoardTextKeys[];
extern const std::size_t kBoardTextKeyCount;

// The one table of the board's words for each cause: the key of its text
// in board_cause or board_cause_more. Every cause has one.
const char* CauseKey(velkor::Cause cause);
// The section that holds a cause's text.
const char* CauseSection(velkor::Cause cause);

// Reads one value of Config.ini (the host's ReadProfileValue on the file).
using ProfileReader = std::function<std::string(const std::string& section, const std::string& key)>;

class BoardTexts {
 public:
  BoardTexts() = default;
  // Reads every board section of both languages, each value cut to
  // kProfileValueSize - 1 bytes as the dialog cuts its own.
  void Load(const ProfileReader& read);
  // 1 Chinese, 2 English (tool/core/texts.h); any other number reads no
  // text, so every text shows as its key.
  void SetLanguage(int language) { language_ = language; }
  int language() const { return language_; }

  // The text of key in the current language, its {name} parts filled; the
  // key itself when the text is missing.
  std::string Text(const char* key, std::initializer_list<Field> fields = {}) const;
  // The words for a cause alone.
  std::string CauseText(velkor::Cause cause) const;
  // What a failure shows: the cause's words and, after them, the words of
  // whoever failed (the OS's, adb's, the recorder's), converted by
  // toAnsi; "" for ok.
  std::string FailureText(const velkor::Status& status, const std::function<std::string(const std::string&)>& toAnsi) const;

 private:
  std::string Lookup(const char* key) const;
  int language_ = kLanguageChinese;
  // By language slot: each key's text, from the first section that has it.
  std::array<std::map<std::string, std::string, std::less<>>, kLanguageSlots> texts_;
};

// The file types of the roster's open dialog and the history's save
// dialog: CSV files first, then every file, in the current language.
std::vector<FileFilter> CsvFileFilters(const BoardTexts& texts);

// What the user is told when the board's window cannot be made: the
// cause's words and the OS's (converted by toAnsi).
std::string NotOpenedText(const BoardTexts& texts, const velkor::Status& why,
                          const std::function<std::string(const std::string&)>& toAnsi);

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_BOARD_TEXTS_H_
