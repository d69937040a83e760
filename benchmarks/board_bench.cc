// SPDX-License-Identifier: Apache-2.0
// Dorvane's fleet board at scale: the real Qt board window (offscreen) on
// the real parts, through the real adb, against twenty recorder-sim adb
// devices. Two figures:
//  - how long the user-interface thread is kept from its events during a
//    batch assign (a 5 ms timer on that thread, its worst lateness and 99th
//    percentile from the click until the rows show the new values; goal:
//    never above 50 ms);
//  - a batch assign of the twenty from a roster CSV through the board
//    against velkorctl's assign of the same roster to the same recorders,
//    with the same kind of audit, in turn in the same run (median of the
//    rounds; goal: ratio at most 1.5).
//
//   dorvane-board-bench [rounds]   (default 5; emulator ports 5555-5593 and
//                                   adb server port 16443 must be free, so
//                                   scripts/bench runs it in a network of
//                                   its own)
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "adb_server.h"
#include "board_bench_latency.h"
#include "platform/env.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_env.h"
#include "tool/board/board_parts.h"
#include "tool/core/texts.h"
#include "tool/qt/board_window.h"
#include "tool/qt/dialog_units.h"

namespace dorvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using velkor::testing::AdbServer;
using velkor::testing::ScopedEnv;
using velkor::testing::SimProcess;
using velkor::testing::TempDir;

constexpr int kRecorders = 20;
constexpr int kFirstEmulatorPort = 5555;  // adb's emulators are on the odd ports from here
constexpr int kServerPort = 16443;
constexpr char kPassword[] = "123456";
constexpr std::chrono::milliseconds kProbeInterval{5};
constexpr double kBlockGoalMs = 50;
constexpr double kRatioGoal = 1.5;
// Bounds against a hang, far above what a run takes.
constexpr std::chrono::milliseconds kReadyBound{60000};
constexpr std::chrono::milliseconds kBatchBound{120000};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

std::string Numbered(const char* format, int i) {
  char text[32];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

std::string RecordSerial(int i) { return Numbered("B%06d", i); }

// The board window with the user's part played: the roster's file dialog
// answered with the bench's file, message boxes kept instead of shown (a
// modal box would stop the measurement), and the time each redraw of the
// list takes on the user-interface thread.
class BenchWindow : public qt::BoardWindow {
 public:
  using qt::BoardWindow::BoardWindow;

  void SetRoster(std::string path) { roster_ = std::move(path); }
  // Called after every redraw the core asks for.
  void SetWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }
  std::vector<std::string> TakeMessages() { return std::exchange(messages_, {}); }
  std::vector<double> TakeRedrawsMs() { return std::exchange(redrawsMs_, {}); }

  std::optional<std::string> ChooseRosterFile() override { return roster_; }
  void ShowMessageBox(const std::string& text) override { messages_.push_back(text); }
  void LinesChanged() override {
    const Clock::time_point start = Clock::now();
    qt::BoardWindow::LinesChanged();
    redrawsMs_.push_back(Ms(Clock::now() - start));
    if (watcher_) watcher_();
  }
  void StateChanged() override {
    qt::BoardWindow::StateChanged();
    if (watcher_) watcher_();
  }

 private:
  std::string roster_;
  std::function<void()> watcher_;
  std::vector<std::string> messages_;
  std::vector<double> redrawsMs_;
};

// Runs the event loop until done() holds after a redraw, at most limit;
// the moment it first held, nothing when it did not.
std::optional<Clock::time_point> RunUntil(BenchWindow& window, const std::function<bool()>& done,
                                          std::chrono::milliseconds limit) {
  if (done()) return Clock::now();
  std::optional<Clock::time_point> when;
  QEventLoop loop;
  window.SetWatcher([&] {
    if (!when && done()) {
      when = Clock::now();
      loop.quit();
    }
  });
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec();
  window.SetWatcher(nullptr);
  return when;
}

// twenty recorder-sims as adb's emulator-5554, -5556, ...: every one
// listening before the adb server starts, since the server looks for
// emulators when it starts.
class SimFleet {
 public:
  SimFleet(const TempDir& dir, const AdbServer& adb) {
    for (int i = 0; i < kRecorders; ++i) {
      const std::string state = dir.File("rec" + std::to_string(i) + ".json");
      velkor::testing::WriteFile(state, std::string("{\"password\":\"") + kPassword + "\",\"id_code\":\"ZFY-BOARD-" +
                                            std::to_string(i) + "\",\"battery\":" + std::to_string(30 + 3 * i) +
                                            ",\"record\":{\"serial\":\"" + RecordSerial(i) +
                                            "\",\"user_no\":\"1\",\"user_name\":\"n\",\"unit_no\":\"2\","
                                            "\"unit_name\":\"u\"}}");
      sims_.push_back(std::make_unique<SimProcess>(std::vector<std::string>{
          "--port", "0", "--adb-port", std::to_string(kFirstEmulatorPort + 2 * i), "--state", state}));
      serials_.push_back("emulator-" + std::to_string(kFirstEmulatorPort - 1 + 2 * i));
    }
    for (const std::string& serial : serials_) {
      if (!adb.WaitForDevice(serial)) throw std::runtime_error(serial + " did not attach to adb");
    }
  }
  const std::vector<std::string>& serials() const { return serials_; }

 private:
  std::vector<std::unique_ptr<SimProcess>> sims_;
  std::vector<std::string> serials_;
};

// A roster of the twenty by the serials their records hold, as an
// equipment room writes one. The rounds take turns between rosters, so
// every assign changes every recorder.
std::string WriteRoster(const TempDir& dir, const std::string& name, const char* userNoFormat,
                        const char* userFormat) {
  std::string roster = "serial,user_no,user_name,unit_no,unit_name\n";
  for (int i = 0; i < kRecorders; ++i) {
    roster += RecordSerial(i) + "," + Numbered(userNoFormat, i) + "," + Numbered(userFormat, i) + "," +
              Numbered("3100000000%02d", i) + ",城东分局\n";
  }
  const std::string path = dir.File("roster-" + name + ".csv");
  velkor::testing::WriteFile(path, roster);
  return path;
}

struct BatchFigures {
  double milliseconds = 0;
  std::vector<double> redrawsMs;
  double worstLatenessMs = 0;
  double watchedMs = 0;  // from the click until the rows showed the new values
  double uiCpuMs = 0;    // the user-interface thread's processor time meanwhile
};

// A roster the board assigns, and the user name it gives each recorder.
struct BoardRoster {
  std::string path;
  const char* userFormat;
};

// One batch assign through the board: the "all recorders" box and the
// Assign button, as a user clicks them. The time runs from the click to
// the job's end; the probe watches on until the rows show the new values.
BatchFigures AssignThroughBoard(BenchWindow& window, LatencyProbe& probe, const BoardRoster& roster) {
  board::CFleetBoard& core = window.Core();
  window.SetRoster(roster.path);
  window.TakeRedrawsMs();
  const std::size_t ticksBefore = probe.LatenessMs().size();
  const double cpuBefore = ThreadCpuMs();
  Clock::time_point start;
  bool started = false;
  probe.Start();
  static_cast<EventTimer*>(QCoreApplication::instance())->Watch(true);
  QTimer::singleShot(0, &window, [&] {
    window.AllRows()->setChecked(true);
    start = Clock::now();
    window.CommandButton(board::BoardCommand::kAssign)->click();
    started = core.JobUnderWay();
  });
  const std::optional<Clock::time_point> end =
      RunUntil(window, [&] { return started && !core.JobUnderWay(); }, kBatchBound);
  const auto shown = [&] {
    const std::vector<board::BoardRow>& rows = core.Model().Rows();
    return std::all_of(rows.begin(), rows.end(), [&](const board::BoardRow& row) {
      const int i = std::atoi(row.recordSerial.c_str() + 1);
      return !row.reading && row.userName == Numbered(roster.userFormat, i);
    });
  };
  const bool readBack = end && RunUntil(window, shown, kBatchBound).has_value();
  probe.Stop();
  const double watchedMs = Ms(Clock::now() - start);
  const double uiCpuMs = ThreadCpuMs() - cpuBefore;
  static_cast<EventTimer*>(QCoreApplication::instance())->Watch(false);

  std::string failures;
  for (const std::string& message : window.TakeMessages()) failures += "\n  the board said: " + message;
  if (!end) throw std::runtime_error("the board's assign did not end" + failures);
  for (const board::BoardRow& row : core.Model().Rows()) {
    if (row.job.phase != board::JobPhase::kDone) {
      failures += "\n  " + row.adbSerial + ": " +
                  (row.lastAction ? row.lastAction->result.ToString() : std::string("no result"));
    }
  }
  if (!readBack) failures += "\n  the rows did not show the new values";
  if (!failures.empty()) throw std::runtime_error("the board's assign failed:" + failures);
  const std::vector<double> ticks(probe.LatenessMs().begin() + static_cast<std::ptrdiff_t>(ticksBefore),
                                  probe.LatenessMs().end());
  return {Ms(*end - start), window.TakeRedrawsMs(), Worst(ticks), watchedMs, uiCpuMs};
}

// velkorctl's assign of the same roster as a user runs it, the board's
// window open and idle meanwhile (the probe watches it, for the machine's
// own noise).
double AssignThroughVelkorctl(LatencyProbe& idleProbe, const std::vector<std::string>& arguments,
                              const std::string& log) {
  QProcess velkorctl;
  velkorctl.setProgram(QString::fromStdString(VELKOR_CTL_PATH));
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  velkorctl.setArguments(list);
  velkorctl.setStandardOutputFile(QString::fromStdString(log));
  velkorctl.setStandardErrorFile(QString::fromStdString(log), QIODevice::Append);
  QEventLoop loop;
  std::optional<Clock::time_point> end;
  QObject::connect(&velkorctl, &QProcess::finished, &loop, [&] {
    end = Clock::now();
    loop.quit();
  });
  QObject::connect(&velkorctl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(kBatchBound, &loop, &QEventLoop::quit);
  idleProbe.Start();
  const Clock::time_point start = Clock::now();
  velkorctl.start();
  loop.exec();
  idleProbe.Stop();
  if (!end) {
    velkorctl.kill();
    velkorctl.waitForFinished();
    throw std::runtime_error("velkorctl did not run to its end: " + velkorctl.errorString().toStdString());
  }
  if (velkorctl.exitStatus() != QProcess::NormalExit || velkorctl.exitCode() != 0) {
    throw std::runtime_error("velkorctl assign failed (exit " + std::to_string(velkorctl.exitCode()) +
                             "): " + velkor::testing::ReadFile(log));
  }
  return Ms(*end - start);
}

std::string LoadAverage() {
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", load[0], load[1], load[2]);
  return text;
}

int Measure(const TempDir& dir, int rounds) {
  // adb looks for sixteen emulators unless told where to stop.
  ScopedEnv scan("ADB_LOCAL_TRANSPORT_MAX_PORT", std::to_string(kFirstEmulatorPort + 2 * kRecorders - 1));
  AdbServer adb(kServerPort);
  SimFleet fleet(dir, adb);

  const std::string passwordFile = dir.File("password");
  velkor::testing::WriteFile(passwordFile, std::string(kPassword) + "\n");
  // velkorctl refuses a password file others may read.
  std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string audit = dir.File("audit.db");  // the board's and velkorctl's, as a user's default one
  const std::string rosterA = WriteRoster(dir, "a", "0001%02d", "警员%02d");
  const BoardRoster boardRosters[] = {{WriteRoster(dir, "b", "0002%02d", "Officer %02d"), "Officer %02d"},
                                      {WriteRoster(dir, "c", "0003%02d", "巡警%02d"), "巡警%02d"}};
  const std::vector<std::string> velkorctlA{"--adb",           velkor::testing::kRealAdb, "--audit", audit,
                                            "--password-file", passwordFile,              "assign",  "--roster",
                                            rosterA};
  const std::string log = dir.File("velkorctl.log");

  BenchWindow window(board::MakeAdbBoardParts(velkor::platform::DefaultEnv(), velkor::AdbPlace{"/usr/bin", "adb"},
                                              audit, "bench@board"),
                     board::BoardSetup{DORVANE_DELIVERED_CONFIG, kLanguageChinese, kPassword});
  window.show();
  board::CFleetBoard& core = window.Core();
  const bool ready = RunUntil(window, [&] {
    const auto& rows = core.Model().Rows();
    return rows.size() == static_cast<std::size_t>(kRecorders) &&
           std::all_of(rows.begin(), rows.end(), [](const board::BoardRow& row) { return row.Ready(); });
  }, kReadyBound).has_value();
  if (!ready) throw std::runtime_error("the board did not show the twenty recorders ready");

  // One of each first: the first assign meets cold caches and a new audit.
  LatencyProbe warmUp(kProbeInterval);
  AssignThroughVelkorctl(warmUp, velkorctlA, log);
  AssignThroughBoard(window, warmUp, boardRosters[1]);
  LatencyProbe batchLatency(kProbeInterval);
  LatencyProbe idleLatency(kProbeInterval);
  std::vector<double> boardMs, velkorctlMs, redrawCounts, redrawsMs;
  std::string worstEach;
  std::vector<double> watchedMs, uiCpuMs;
  for (int round = 0; round < rounds; ++round) {
    velkorctlMs.push_back(AssignThroughVelkorctl(idleLatency, velkorctlA, log));
    BatchFigures batch = AssignThroughBoard(window, batchLatency, boardRosters[round % 2]);
    boardMs.push_back(batch.milliseconds);
    redrawCounts.push_back(static_cast<double>(batch.redrawsMs.size()));
    redrawsMs.insert(redrawsMs.end(), batch.redrawsMs.begin(), batch.redrawsMs.end());
    watchedMs.push_back(batch.watchedMs);
    uiCpuMs.push_back(batch.uiCpuMs);
    worstEach += (worstEach.empty() ? "" : ", ") + Numbered("%d", static_cast<int>(std::lround(batch.worstLatenessMs)));
  }

  const double board = Median(boardMs);
  const double velkorctl = Median(velkorctlMs);
  const double worst = Worst(batchLatency.LatenessMs());
  const double ratio = board / velkorctl;
  std::printf("fleet board against %d recorder-sim adb devices, median of %d rounds (load average %s)\n",
              kRecorders, rounds, LoadAverage().c_str());
  std::printf("  assign --roster, 20, board          %8.1f ms (click to the job's end)\n", board);
  std::printf("  assign --roster, 20, velkorctl      %8.1f ms\n", velkorctl);
  std::printf("  UI thread lateness in the batches   worst %.1f ms, 99th percentile %.1f ms (%zu ticks of %lld ms)\n",
              worst, Percentile(batchLatency.LatenessMs(), 0.99), batchLatency.LatenessMs().size(),
              static_cast<long long>(kProbeInterval.count()));
  std::printf("  worst of each batch                 %s ms\n", worstEach.c_str());
  std::printf("  UI thread lateness, board idle      worst %.1f ms, 99th percentile %.1f ms\n",
              Worst(idleLatency.LatenessMs()), Percentile(idleLatency.LatenessMs(), 0.99));
  std::printf("  UI thread's processor time          %.1f ms of a batch's %.1f ms (until the rows show the values)\n",
              Median(uiCpuMs), Median(watchedMs));
  std::printf("  list redraws in a batch             %.0f, each %.2f ms median, %.1f ms worst\n", Median(redrawCounts),
              Median(redrawsMs), Worst(redrawsMs));
  const EventTimer::Longest& longest = static_cast<EventTimer*>(QCoreApplication::instance())->longest();
  std::printf("  longest event in the batches        %.1f ms (%.1f ms of the thread's own processor time), %s\n",
              longest.wallMs, longest.cpuMs, longest.what.c_str());
  std::printf("ratio assign board/velkorctl:      %.2f  (goal <= %.1f)\n", ratio, kRatioGoal);
  std::printf("UI thread blocked at most:         %.1f ms  (goal <= %.0f)\n", worst, kBlockGoalMs);
  const bool met = ratio <= kRatioGoal && worst <= kBlockGoalMs;
  std::printf("  %s\n", met ? "goals met" : "GOAL MISSED");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace dorvane::bench

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  try {
    velkor::testing::TempDir dir;
    // The claims and forward notes of this run alone (and Qt's runtime folder).
    velkor::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    dorvane::bench::EventTimer app(argc, argv);
    QApplication::setFont(dorvane::qt::DialogFont());  // as Dorvane draws its windows
    return dorvane::bench::Measure(dir, rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "board bench: %s\n", e.what());
    return 1;
  }
}
