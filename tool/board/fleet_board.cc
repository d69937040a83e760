// SPDX-License-Identifier: Apache-2.0
#include "tool/board/fleet_board.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "fleet/assign.h"
#include "fleet/operations.h"
#include "fleet/recorder_claims.h"
#include "fleet/run_on_each.h"
#include "fleet/selection.h"
#include "tool/board/recorder_reading.h"
#include "tool/board/watched_source.h"

namespace dorvane::board {

using velkor::Cause;
using velkor::Result;
using velkor::Status;
using velkor::fleet::RecorderReport;

// Runs the fleet board: keeps the row model in step with adb's listings, reads recorders on one
// thread each, and runs one batch job and one history read at a time. The model and the drawing
// state belong to the user-interface thread; worker threads get copies or objects that outlive
// them and hand results back through Post, which queues tasks for TakeNews. A listing leads to
// StartRead and then OnReading, while a command leads through StartJob and WorkJob to OnJobStep,
// OnRowDone and at last OnJobEnded. Reads asked for during a read or job wait in readAgain_.
struct CFleetBoard::Job {
  JobKind kind = JobKind::kRefresh;
  std::vector<std::string> serials;
  std::optional<velkor::fleet::Roster> roster;
  std::vector<velkor::ListedDevice> attached;
  std::string password;  // UTF-8, as the recorder takes it
  velkor::fleet::StopRequest stop;
};

// The mutex guards tasks, which the worker threads fill and the user-interface thread empties.
// Posted closures share ownership of this object, so it can outlive the board.
struct CFleetBoard::News {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;  // in the order posted
};

CFleetBoard::CFleetBoard(BoardHost& host, BoardParts parts, BoardSetup setup)
    : host_(host), parts_(std::move(parts)), setup_(std::move(setup)), news_(std::make_shared<News>()) {
  texts_.SetLanguage(setup_.language);
}

// The order matters. Expiring life_ first makes closures still waiting in the host do nothing, and
// the stop request comes before the join, which would otherwise wait for the whole job. Readers
// get no stop request and are waited for until their read ends. The joins come before any member
// is destroyed, because the threads use job_, parts_ and news_.
CFleetBoard::~CFleetBoard() {
  life_.reset();  // what the threads post from now on is dropped
  if (parts_.feed) parts_.feed->Stop();
  if (job_) job_->stop.Request(0);
  if (jobThread_.joinable()) jobThread_.join();
  for (auto& reader : readers_) reader.second.join();
  if (historyThread_.joinable()) historyThread_.join();
}

// Only the task that finds the list empty posts to the host. If twenty tasks arrive before the
// user-interface thread gets round to them, the first posts and the other nineteen just join the
// list.
void CFleetBoard::Post(std::function<void()> task) {
  std::shared_ptr<News> news = news_;
  {
    std::lock_guard<std::mutex> lock(news->mutex);
    // Adding the task and testing the size share one lock with the swap in TakeNews, so a task is
    // either in the batch being taken or the first of a new one; none is left without a post.
    news->tasks.push_back(std::move(task));
    // A task that takes the news is on its way already.
    if (news->tasks.size() > 1) return;
  }
  // The closure holds a weak reference, so it does not keep the board alive. The check happens on
  // the user-interface thread, where the board is also destroyed, so the board cannot vanish
  // between the check and the call.
  std::weak_ptr<int> alive = alive_;
  host_.Post([this, alive, news] {
    if (alive.lock()) TakeNews(*news);
  });
}

void CFleetBoard::TakeNews(News& news) {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(news.mutex);
    // Swapping the list out lets the tasks run without the lock, so workers can go on posting and
    // a task may itself post.
    tasks.swap(news.tasks);
  }
  // A message box a task shows runs the host's loop, which may take more
  // news meanwhile: that draws its own at its end.
  const bool outer = std::exchange(takingNews_, true);
  for (const std::function<void()>& task : tasks) task();
  // A nested call puts back true, not false, so the outer batch goes on gathering its redraws.
  takingNews_ = outer;
  DrawPendingLines();
}

void CFleetBoard::DrawLines() {
  linesPending_ = true;
  if (!takingNews_) DrawPendingLines();
}

void CFleetBoard::DrawPendingLines() {
  // The flag is cleared before the host is called, so a change marked during LinesChanged is kept
  // for the next draw.
  if (!std::exchange(linesPending_, false)) return;
  host_.LinesChanged();
}

void CFleetBoard::OnInitBoard() {
  texts_.Load([this](const std::string& section, const std::string& key) {
    return host_.ReadProfileValue(section, key, "", setup_.configPath);
  });
  host_.StateChanged();
  if (!parts_.feed) return;
  ListingFeed::Watchers watchers;
  watchers.onListing = [this](const std::vector<velkor::ListedDevice>& listing) {
    // The listing is captured by value, since the task runs later, when the feed's reference may
    // no longer be valid.
    Post([this, listing] { OnListing(listing); });
  };
  watchers.onTrouble = [this](const Status& why) {
    Post([this, why] { OnTrouble(why); });
  };
  parts_.feed->Start(std::move(watchers));
}

void CFleetBoard::SetLanguage(int language) {
  setup_.language = language;
  texts_.SetLanguage(language);
  host_.LinesChanged();
  host_.StateChanged();
  // The history lines hold finished text, so they are built again from the kept rows. An empty
  // history is skipped, as OnHistoryRead would overwrite the status line with the "none" text.
  if (!historyRows_.empty()) OnHistoryRead(historyRows_);
}

void CFleetBoard::SetPassword(const std::string& password) {
  setup_.password = password;
  for (const BoardRow& row : model_.Rows()) {
    // A row that is being read or is in a job is not read at once: StartRead notes it in
    // readAgain_, and the later read picks up the new password.
    if (!row.gone && row.readiness.cause() == Cause::kWrongPassword) StartRead(row.adbSerial);
  }
  host_.LinesChanged();
}

// ---------------------------------------------------------------------------
// The tracking and the readers

void CFleetBoard::OnListing(const std::vector<velkor::ListedDevice>& listing) {
  // A listing proves that tracking works again, so StatusText goes back to the job's outcome or
  // the plain tracking text.
  trouble_.reset();
  for (const std::string& serial : model_.TakeListing(listing)) StartRead(serial);
  DrawLines();
  host_.StateChanged();
}

void CFleetBoard::OnTrouble(const Status& why) {
  trouble_ = why;
  host_.StateChanged();
}

void CFleetBoard::StartRead(const std::string& serial) {
  const BoardRow* row = model_.Find(serial);
  if (row == nullptr || row->gone) return;
  // One worker per recorder: a read asked for while one runs, or while a
  // job has the recorder, follows it.
  if (readers_.count(serial) != 0 || row->job.UnderWay()) {
    // As a set, readAgain_ folds repeated requests into one: three requests during a read lead to
    // a single further read.
    readAgain_.insert(serial);
    return;
  }
  model_.StartReading(serial);
  // The password is converted and copied here, so the reader never touches setup_, which
  // SetPassword may change while the read runs.
  const std::string password = host_.AnsiToUtf8(setup_.password);
  velkor::fleet::RecorderSource& source = *parts_.source;
  readers_[serial] = std::thread([this, &source, serial, password] {
    Reading reading = ReadRecorder(source, serial, password);
    Post([this, serial, reading] { OnReading(serial, reading); });
  });
}

// Takes readings from reader threads and also from a refresh job, so readers_ need not have an
// entry for the serial.
void CFleetBoard::OnReading(const std::string& serial, const Reading& reading) {
  auto reader = readers_.find(serial);
  if (reader != readers_.end()) {
    JoinFinished(reader->second);  // its last act was the post
    // The entry must go before StartRead below, which would otherwise see a reader still running
    // and only put the serial back into readAgain_.
    readers_.erase(reader);
  }
  model_.TakeReading(serial, reading);
  if (readAgain_.erase(serial) != 0) StartRead(serial);
  DrawLines();
}

// A thread that was never started or is already joined is passed over, so callers need not keep
// track of which it is.
void CFleetBoard::JoinFinished(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

// ---------------------------------------------------------------------------
// Commands

void CFleetBoard::OnCommand(BoardCommand command, const std::vector<std::string>& selected, bool allRows) {
  // Cancel and clear-gone are handled ahead of the checks below, since they have to work while a
  // job runs and need no chosen rows.
  if (command == BoardCommand::kCancel) {
    if (!job_) return;
    // This only asks the job to stop. job_ stays set until OnJobEnded, so no new job can start in
    // between.
    job_->stop.Request(0);
    statusLine_ = texts_.Text(text::kCancelling);
    host_.StateChanged();
    return;
  }
  if (command == BoardCommand::kClearGone) {
    if (model_.ClearGone() > 0) host_.LinesChanged();
    return;
  }
  if (job_) {
    host_.ShowMessageBox(texts_.Text(text::kJobRunning));
    return;
  }
  std::vector<std::string> serials = ChosenRows(selected, allRows);
  if (serials.empty()) {
    host_.ShowMessageBox(texts_.Text(text::kNoneChosen));
    return;
  }
  switch (command) {
    case BoardCommand::kAssign: {
      std::optional<velkor::fleet::Roster> roster = ChooseRoster();
      if (roster) StartJob(JobKind::kAssign, std::move(serials), std::move(roster));
      return;
    }
    case BoardCommand::kSyncClock: StartJob(JobKind::kSyncClock, std::move(serials), std::nullopt); return;
    case BoardCommand::kUdisk: StartJob(JobKind::kUdisk, std::move(serials), std::nullopt); return;
    case BoardCommand::kRefresh: StartJob(JobKind::kRefresh, std::move(serials), std::nullopt); return;
    // Both returned above; they are listed so that the switch names every command.
    case BoardCommand::kCancel:
    case BoardCommand::kClearGone: return;
  }
}

// The result follows the order of the listing, not of the selection, and drops what is no longer
// listed. With A, B and C listed and C, X and A selected, it is A, C.
std::vector<std::string> CFleetBoard::ChosenRows(const std::vector<std::string>& selected, bool allRows) const {
  std::vector<std::string> listed = model_.ListedSerials();
  if (allRows) return listed;
  std::vector<std::string> chosen;
  for (const std::string& serial : listed) {
    if (std::find(selected.begin(), selected.end(), serial) != selected.end()) chosen.push_back(serial);
  }
  return chosen;
}

// A single problem rejects the whole roster, so a job never starts on part of a file. A dismissed
// file dialog returns nothing without a message.
std::optional<velkor::fleet::Roster> CFleetBoard::ChooseRoster() {
  std::optional<std::string> path = host_.ChooseRosterFile();
  if (!path) return std::nullopt;
  Result<std::string> bytes = host_.ReadFile(*path);
  if (!bytes.ok()) {
    host_.ShowMessageBox(
        texts_.Text(text::kRosterUnreadable, {{"file", *path}, {"cause", texts_.FailureText(bytes.status(), [this](const std::string& t) { return ToAnsi(t); })}}));
    return std::nullopt;
  }
  velkor::fleet::Roster roster = velkor::fleet::ParseRoster(bytes.value());
  if (roster.problems.empty()) return roster;
  // Every problem, by line, as velkorctl lists them; nothing is written.
  const std::string file = host_.AnsiToUtf8(*path);
  std::string problems;
  for (const velkor::fleet::RosterProblem& problem : roster.problems) {
    problems += ToAnsi(velkor::fleet::DescribeProblem(file, problem)) + "\n";
  }
  host_.ShowMessageBox(texts_.Text(
      text::kRosterProblems,
      {{"file", *path}, {"count", std::to_string(roster.problems.size())}, {"problems", problems}}));
  return std::nullopt;
}

// Call this only when job_ is null. OnJobEnded joins the old thread before it clears job_, so
// jobThread_ is then free; assigning to a thread that is still joinable would end the program.
void CFleetBoard::StartJob(JobKind kind, std::vector<std::string> serials,
                           std::optional<velkor::fleet::Roster> roster) {
  job_ = std::make_unique<Job>();
  job_->kind = kind;
  job_->serials = std::move(serials);
  job_->roster = std::move(roster);
  // The listing is copied now because the job thread must not read model_, which changes with each
  // new listing.
  job_->attached = model_.Listed();
  job_->password = host_.AnsiToUtf8(setup_.password);
  // Rows are marked before the thread starts, since OnRowDone ignores results for a row that is
  // not under way.
  for (const std::string& serial : job_->serials) model_.JobQueued(serial, kind);
  statusLine_.clear();
  // The thread keeps a reference into job_, so the Job may be destroyed only after the join, as
  // OnJobEnded and the destructor both ensure.
  Job& job = *job_;
  jobThread_ = std::thread([this, &job] { RunJob(job); });
  host_.LinesChanged();
  host_.StateChanged();
}

// ---------------------------------------------------------------------------
// The job thread

void CFleetBoard::RunJob(Job& job) {
  // The job's end is posted once its audit is closed and its claims are
  // released, so that the join on the user-interface thread finds the
  // thread ending, not closing SQLite.
  const std::vector<RecorderReport> reports = WorkJob(job);
  Post([this, reports] { OnJobEnded(reports); });
}

std::vector<RecorderReport> CFleetBoard::WorkJob(Job& job) {
  WatchedSource::Watcher watcher = [this](const std::string& serial, JobPhase phase, const std::string& holder) {
    Post([this, serial, phase, holder] { OnJobStep(serial, phase, holder); });
  };
  WatchedSource source(*parts_.source, watcher);
  // Ends a row as soon as its own recorder is finished, instead of holding its result until the
  // whole job is over.
  auto rowDone = [this](const std::string& serial, const Status& result) {
    Post([this, serial, result] { OnRowDone(serial, result); });
  };
  velkor::fleet::WorkOptions options;
  options.jobs = parts_.jobs;
  options.stop = &job.stop;
  const velkor::fleet::Selection selection{job.serials, {}};
  std::vector<RecorderReport> reports;

  if (job.kind == JobKind::kRefresh) {
    reports = velkor::fleet::RunOnEach(source, selection, "refresh", [&](velkor::Recorder& recorder) {
      Reading reading = ReadOpened(recorder, job.password);
      const std::string serial = recorder.serial();
      // The reading is posted before the row's end, and tasks run in the order posted, so the new
      // values are in the model when the row turns to done or failed.
      Post([this, serial, reading] { OnReading(serial, reading); });
      rowDone(serial, reading.status);
      RecorderReport report;
      report.serial = serial;
      report.status = reading.status;
      return report;
    }, options);
    // A refresh leaves here, before the audit is opened and claims are made, so it also works
    // without an audit path.
    return reports;
  }

  // A change is audited before it is made: without the audit, none is.
  std::optional<velkor::fleet::AuditLog> audit;
  // This first value stands for an empty path; a failed open replaces it with its own cause.
  Status auditStatus = Status::Failure(Cause::kInvalidArgument, "there is no place for the audit database");
  if (!parts_.auditPath.empty()) {
    Result<velkor::fleet::AuditLog> opened = velkor::fleet::AuditLog::Open(parts_.auditPath, parts_.hostUser);
    if (opened.ok()) {
      audit.emplace(std::move(opened).value());
    } else {
      auditStatus = opened.status().Within("the audit " + parts_.auditPath + " cannot be opened");
    }
  }
  if (!audit) {
    // Each chosen row gets the same failure, so with three rows chosen OnJobEnded counts three
    // failed and no recorder is touched.
    for (const std::string& serial : job.serials) reports.push_back({serial, "", auditStatus, {}});
    return reports;
  }

  velkor::fleet::ClaimOptions claimOptions;
  claimOptions.program = kBoardClaimProgram;
  claimOptions.wait = kBoardClaimWait;
  claimOptions.stop = &job.stop;
  // Claims come from the watched source rather than from parts_.source, which ties them to the
  // watcher that reports steps to the rows.
  std::unique_ptr<velkor::fleet::RecorderClaims> claims = source.NewClaims(std::move(claimOptions));
  // The gate only refers to the claims, the audit and the stop request, so all three must live
  // until the work below returns.
  velkor::fleet::ChangeGate gate{*claims, *audit, &job.stop};

  if (job.kind == JobKind::kAssign) {
    const velkor::fleet::Selection toRead =
        velkor::fleet::RecordersToRead(job.attached, job.serials, *job.roster);
    // No rowDone is passed here, so the rows of an assign job end when OnJobEnded goes through the
    // reports.
    reports = velkor::fleet::AssignRoster(source, toRead, *job.roster, job.password, gate, options);
  } else {
    const bool clock = job.kind == JobKind::kSyncClock;
    reports = velkor::fleet::RunOnEach(source, selection, clock ? "sync-time" : "udisk",
                                       [&](velkor::Recorder& recorder) {
                                         RecorderReport report =
                                             clock ? velkor::fleet::SetClock(recorder, job.password, gate)
                                                   : velkor::fleet::SwitchUdisk(recorder, job.password, gate);
                                         rowDone(recorder.serial(), report.status);
                                         return report;
                                       },
                                       options);
  }
  return reports;
}

// ---------------------------------------------------------------------------
// A job's news on the user-interface thread

void CFleetBoard::OnJobStep(const std::string& serial, JobPhase phase, const std::string& holder) {
  // The holder is converted before it enters the model, and the view then shows it as it is.
  model_.JobStep(serial, phase, ToAnsi(holder));
  DrawLines();
}

// A row's first result stands. OnJobEnded passes in every chosen row's report again, and this
// check keeps rows already ended from getting a second result and a later time.
void CFleetBoard::OnRowDone(const std::string& serial, const Status& result) {
  const BoardRow* row = model_.Find(serial);
  if (row == nullptr || !row->job.UnderWay()) return;
  model_.JobEnded(serial, result, host_.UtcMilliseconds());
  DrawLines();
}

void CFleetBoard::OnJobEnded(const std::vector<RecorderReport>& reports) {
  // The join has to come before job_ is emptied, because the thread works on that Job by
  // reference.
  JoinFinished(jobThread_);
  std::unique_ptr<Job> job = std::move(job_);
  std::string notReached;
  for (const RecorderReport& report : reports) {
    // Reports can also name recorders the user did not choose. Those never change a row; they are
    // only gathered for the message box when the cause is kNoDevice.
    const bool ours = std::find(job->serials.begin(), job->serials.end(), report.serial) != job->serials.end();
    if (ours) {
      OnRowDone(report.serial, report.status);
    } else if (report.status.cause() == Cause::kNoDevice) {
      notReached += (notReached.empty() ? "" : ", ") + ToAnsi(report.serial);
    }
  }
  // A chosen recorder that no roster row names is reported by no one.
  std::size_t done = 0;
  std::size_t failed = 0;
  for (const std::string& serial : job->serials) {
    const BoardRow* row = model_.Find(serial);
    if (row != nullptr && row->job.UnderWay()) {
      // Whatever is still under way had no report, so it is failed here; otherwise the row would
      // look busy for ever and its reads would stay held back.
      OnRowDone(serial, Status::Failure(Cause::kInvalidArgument, host_.AnsiToUtf8(texts_.Text(text::kNotInRoster))));
    }
    row = model_.Find(serial);
    // A row no longer in the model counts in neither figure. Of four chosen rows, two done, one
    // failed and one missing from the roster give done 2 and failed 2.
    if (row == nullptr) continue;
    (row->job.phase == JobPhase::kDone ? done : failed)++;
  }
  statusLine_ = texts_.Text(text::kJobDone, {{"what", JobName(job->kind, texts_)},
                                              {"done", std::to_string(done)},
                                              {"failed", std::to_string(failed)}});
  // Values a change made are read back; reads the job held back follow.
  for (const std::string& serial : job->serials) {
    const BoardRow* row = model_.Find(serial);
    if (row != nullptr && job->kind == JobKind::kAssign && row->job.phase == JobPhase::kDone) {
      readAgain_.insert(serial);
    }
  }
  // The loop works on a copy because it erases from readAgain_ and StartRead may insert into it.
  std::vector<std::string> again(readAgain_.begin(), readAgain_.end());
  for (const std::string& serial : again) {
    // The serial stays in readAgain_, and OnReading starts the further read when the running one
    // ends.
    if (readers_.count(serial) != 0) continue;
    readAgain_.erase(serial);
    StartRead(serial);
  }
  DrawLines();
  host_.StateChanged();
  if (!notReached.empty()) {
    DrawPendingLines();  // the rows as they ended, under the box
    host_.ShowMessageBox(texts_.Text(text::kRosterNotReached, {{"rows", notReached}}));
  }
}

// ---------------------------------------------------------------------------
// History

void CFleetBoard::OnHistory(const HistoryFilter& filter) {
  if (historyRunning_) {
    // Only the latest request is kept: if B and then C are asked for while A is being read, C
    // follows and B is dropped.
    historyAgain_ = filter;
    return;
  }
  // The old thread must be joined before historyThread_ is assigned below.
  JoinFinished(historyThread_);
  historyRunning_ = true;
  const std::string path = parts_.auditPath;
  historyThread_ = std::thread([this, path, filter] {
    // Starting from an empty success means that a log which opens without error but holds nothing
    // shows as an empty history, not as a failure.
    Result<std::vector<velkor::fleet::AuditRow>> rows = std::vector<velkor::fleet::AuditRow>{};
    if (path.empty()) {
      rows = Status::Failure(Cause::kInvalidArgument, "there is no place for the audit database");
    } else {
      Result<std::optional<velkor::fleet::AuditLog>> log = velkor::fleet::AuditLog::OpenForReading(path);
      if (!log.ok()) {
        rows = log.status();
      } else if (log.value()) {
        Result<std::vector<velkor::fleet::AuditRow>> all = log.value()->History(QueryOf(filter));
        rows = all.ok() ? Result<std::vector<velkor::fleet::AuditRow>>(KeepPerson(all.value(), filter.person))
                        : all;
      }
    }
    Post([this, rows] {
      // Cleared before the follow-up, or OnHistory below would only store the filter again instead
      // of starting a read.
      historyRunning_ = false;
      JoinFinished(historyThread_);
      OnHistoryRead(rows);
      if (historyAgain_) {
        HistoryFilter next = *historyAgain_;
        // Emptied before the call, so that a request stored from then on is not wiped.
        historyAgain_.reset();
        OnHistory(next);
      }
    });
  });
}

// A failed read returns before anything is replaced, so the history already shown stays in place
// and can still be exported.
void CFleetBoard::OnHistoryRead(const Result<std::vector<velkor::fleet::AuditRow>>& rows) {
  if (!rows.ok()) {
    host_.ShowMessageBox(texts_.Text(text::kHistoryFailed, {{"cause", texts_.FailureText(rows.status(), [this](const std::string& t) { return ToAnsi(t); })}}));
    return;
  }
  historyRows_ = rows.value();
  historyLines_.clear();
  const ViewContext context{texts_, [this](const std::string& t) { return ToAnsi(t); },
                            [this](long long ms) { return host_.LocalTimeText(ms); }};
  // Lines are built in row order, so line i always belongs to row i of historyRows_.
  for (const velkor::fleet::AuditRow& row : historyRows_) historyLines_.push_back(HistoryLineOf(row, context));
  if (historyRows_.empty()) statusLine_ = texts_.Text(text::kHistoryNone);
  host_.HistoryChanged();
  host_.StateChanged();
}

void CFleetBoard::OnExportHistory() {
  std::optional<std::string> path = host_.ChooseExportFile();
  if (!path) return;
  // Exports the rows held in memory without reading the audit again, so the file matches the
  // filter last shown.
  Status written = host_.WriteFile(*path, HistoryCsv(historyRows_));
  if (written.ok()) {
    host_.ShowMessageBox(
        texts_.Text(text::kHistorySaved, {{"file", *path}, {"count", std::to_string(historyRows_.size())}}));
  } else {
    host_.ShowMessageBox(texts_.Text(text::kHistoryNotSaved, {{"file", *path}, {"cause", texts_.FailureText(written, [this](const std::string& t) { return ToAnsi(t); })}}));
  }
}

// ---------------------------------------------------------------------------
// What to draw

std::string CFleetBoard::Caption() const { return texts_.Text(text::kCaption); }

std::string CFleetBoard::ColumnTitle(BoardColumn column) const { return texts_.Text(ColumnKey(column)); }

std::string CFleetBoard::CommandLabel(BoardCommand command) const {
  switch (command) {
    case BoardCommand::kAssign: return texts_.Text(text::kAssign);
    case BoardCommand::kSyncClock: return texts_.Text(text::kSyncClock);
    case BoardCommand::kUdisk: return texts_.Text(text::kUdisk);
    case BoardCommand::kRefresh: return texts_.Text(text::kRefresh);
    case BoardCommand::kCancel: return texts_.Text(text::kCancel);
    case BoardCommand::kClearGone: return texts_.Text(text::kClearGone);
  }
  return "";
}

std::string CFleetBoard::AllRowsLabel() const { return texts_.Text(text::kAllRows); }

// Builds all lines anew on each call, so they follow the current language and model without a
// cache to renew.
std::vector<BoardLine> CFleetBoard::Lines() const {
  BoardHost& host = host_;
  ViewContext context{texts_, [&host](const std::string& t) { return host.Utf8ToAnsi(t); },
                      [&host](long long ms) { return host.LocalTimeText(ms); }};
  std::vector<BoardLine> lines;
  for (const BoardRow& row : model_.Rows()) lines.push_back(LineOf(row, context));
  return lines;
}

// Tracking trouble outranks the job's line, since the rows may be out of date while it lasts. The
// job's line is kept and shows again after the next listing.
std::string CFleetBoard::StatusText() const {
  if (trouble_) {
    return texts_.Text(text::kTrackingTrouble,
                       {{"cause", texts_.FailureText(*trouble_, [this](const std::string& t) { return ToAnsi(t); })}});
  }
  if (!statusLine_.empty()) return statusLine_;
  return texts_.Text(text::kTracking);
}

bool CFleetBoard::CanRun(BoardCommand command) const {
  // Cancel is offered once per job: after the request it is off, although the job may still be
  // winding down.
  if (command == BoardCommand::kCancel) return job_ != nullptr && !job_->stop.requested();
  if (command == BoardCommand::kClearGone) return true;
  return job_ == nullptr;
}

std::vector<std::string> CFleetBoard::HistoryTitles() const {
  return {texts_.Text(text::kHistTime),     texts_.Text(text::kHistPc),     texts_.Text(text::kHistSerial),
          texts_.Text(text::kHistOperation), texts_.Text(text::kHistState), texts_.Text(text::kHistUserNo),
          texts_.Text(text::kHistUserName), texts_.Text(text::kHistUnit),   texts_.Text(text::kHistResult)};
}

}  // namespace dorvane::board
