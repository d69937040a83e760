// SPDX-License-Identifier: Apache-2.0
// CFleetBoard: Dorvane's fleet board without a window toolkit. Every
// docked recorder in one list, live from adb's device tracking; one reader
// per recorder reading its values; batch jobs on the chosen rows or all
// (assign from a roster, clock sync, U-disk mode, refresh) through the
// fleet library, with velkorctl's claims and audit; the audit's history.
// It acts only through a BoardHost (board_host.h, which says which thread
// calls what) and the BoardParts it is handed (board_parts.h).
//
// Every member function runs on the user-interface thread. The work on
// recorders runs on the board's own threads and comes back through
// BoardHost::Post, so no call here waits on a recorder.
#ifndef DORVANE_BOARD_FLEET_BOARD_H_
#define DORVANE_BOARD_FLEET_BOARD_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fleet/audit_log.h"
#include "fleet/report.h"
#include "fleet/roster.h"
#include "fleet/stop_request.h"
#include "tool/board/board_history.h"
#include "tool/board/board_host.h"
#include "tool/board/board_model.h"
#include "tool/board/board_parts.h"
#include "tool/board/board_texts.h"
#include "tool/board/board_view.h"

namespace dorvane::board {

enum class BoardCommand { kAssign, kSyncClock, kUdisk, kRefresh, kCancel, kClearGone };

// What the dialog hands the board when it opens it.
struct BoardSetup {
  std::string configPath;  // the dialog's Config.ini
  int language = kLanguageChinese;
  std::string password;  // the dialog's password box, ANSI code page
};

// How long a job waits for a recorder that another program has claimed.
// The wait blocks no window (the row shows it), so it is velkorctl's.
constexpr std::chrono::milliseconds kBoardClaimWait{30000};
// The program a claim of the board names to those who wait for it.
constexpr char kBoardClaimProgram[] = "Dorvane";

class CFleetBoard {
 public:
  // host must outlive the board.
  CFleetBoard(BoardHost& host, BoardParts parts, BoardSetup setup);
  // Stops the tracking, cancels a job and waits for the board's threads:
  // what is under way on a recorder ends within its own bounds.
  ~CFleetBoard();
  CFleetBoard(const CFleetBoard&) = delete;
  CFleetBoard& operator=(const CFleetBoard&) = delete;

  // Once the window exists: the texts, then the tracking (the first
  // listing follows).
  void OnInitBoard();
  void SetLanguage(int language);
  // A new password: rows that refused the old one are read again.
  void SetPassword(const std::string& password);

  // --- The user's commands -------------------------------------------------
  // selected: the chosen rows' serials; allRows: the "on all recorders"
  // box. A job works only on rows listed now, and on no row the user did
  // not choose.
  void OnCommand(BoardCommand command, const std::vector<std::string>& selected, bool allRows);
  // Reads the history (on a thread of its own); HistoryChanged follows.
  void OnHistory(const HistoryFilter& filter);
  // Writes the history shown as CSV to a file the user chooses.
  void OnExportHistory();

  // --- What to draw ----------------------------------------------------------
  std::string Caption() const;
  std::string ColumnTitle(BoardColumn column) const;
  std::string CommandLabel(BoardCommand command) const;
  std::string AllRowsLabel() const;
  std::vector<BoardLine> Lines() const;
  std::string StatusText() const;
  bool CanRun(BoardCommand command) const;
  bool JobUnderWay() const { return job_ != nullptr; }
  std::vector<std::string> HistoryTitles() const;
  const std::vector<std::vector<std::string>>& HistoryLines() const { return historyLines_; }
  const std::vector<velkor::fleet::AuditRow>& HistoryRows() const { return historyRows_; }
  const BoardModel& Model() const { return model_; }
  const BoardTexts& Texts() const { return texts_; }

 private:
  struct Job;

  // Runs task on the user-interface thread while the board lives. What the
  // threads post while the user-interface thread is busy is taken in one
  // go and drawn once: twenty recorders answering together cost one
  // redraw, not twenty.
  void Post(std::function<void()> task);
  struct News;
  void TakeNews(News& news);
  // The rows changed: drawn now, or once the news being taken is all in.
  void DrawLines();
  void DrawPendingLines();
  std::string ToAnsi(const std::string& utf8) const { return host_.Utf8ToAnsi(utf8); }

  // The tracking's news.
  void OnListing(const std::vector<velkor::ListedDevice>& listing);
  void OnTrouble(const velkor::Status& why);

  // Reads a row's values on a reader of its own; a row in a job is read
  // once the job has ended.
  void StartRead(const std::string& serial);
  void OnReading(const std::string& serial, const Reading& reading);

  // The jobs.
  std::vector<std::string> ChosenRows(const std::vector<std::string>& selected, bool allRows) const;
  void StartJob(JobKind kind, std::vector<std::string> serials, std::optional<velkor::fleet::Roster> roster);
  // The roster the user chooses, checked whole; nothing when there is none
  // or it has problems (then the user was told every one, by line).
  std::optional<velkor::fleet::Roster> ChooseRoster();
  void RunJob(Job& job);  // on the job thread
  std::vector<velkor::fleet::RecorderReport> WorkJob(Job& job);  // RunJob's work, whose parts end with it
  void OnJobStep(const std::string& serial, JobPhase phase, const std::string& holder);
  void OnRowDone(const std::string& serial, const velkor::Status& result);
  void OnJobEnded(const std::vector<velkor::fleet::RecorderReport>& reports);

  void OnHistoryRead(const velkor::Result<std::vector<velkor::fleet::AuditRow>>& rows);
  void JoinFinished(std::thread& thread);

  BoardHost& host_;
  BoardParts parts_;
  BoardSetup setup_;
  BoardTexts texts_;
  BoardModel model_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  const std::weak_ptr<int> alive_ = life_;  // copied by the board's threads, never changed
  std::shared_ptr<News> news_;  // shared with the tasks posted to take it
  bool takingNews_ = false;
  bool linesPending_ = false;

  std::map<std::string, std::thread> readers_;  // one per recorder being read
  std::set<std::string> readAgain_;             // asked again while being read, or while in a job
  std::unique_ptr<Job> job_;                    // the job under way
  std::thread jobThread_;
  std::optional<velkor::Status> trouble_;  // why listings stopped coming, until the next one
  std::string statusLine_;                 // the last job's outcome, or the cancel under way
  std::thread historyThread_;
  std::optional<HistoryFilter> historyAgain_;  // asked while a read ran
  bool historyRunning_ = false;
  std::vector<velkor::fleet::AuditRow> historyRows_;
  std::vector<std::vector<std::string>> historyLines_;
};

}  // namespace dorvane::board

#endif  // DORVANE_BOARD_FLEET_BOARD_H_
