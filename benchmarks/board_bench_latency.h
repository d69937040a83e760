// SPDX-License-Identifier: Apache-2.0
// How late the user-interface thread's event loop runs. A timer on that
// thread asks to fire every few milliseconds; each firing notes how much
// longer than asked the gap since the one before was. A thread blocked
// for B ms delays the next firing by about B, so the worst lateness is the
// longest the thread was kept from its events (painting, input, posts).
#ifndef VELKOR_BENCHMARKS_BOARD_BENCH_LATENCY_H_
#define VELKOR_BENCHMARKS_BOARD_BENCH_LATENCY_H_

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

namespace dorvane::bench {

class LatencyProbe {
 public:
  // Fires on the thread that constructs it, which runs its event loop.
  explicit LatencyProbe(std::chrono::milliseconds interval);

  // A span of watching begins (the gap before it counts for nothing).
  void Start();
  void Stop();
  // Each firing's lateness in milliseconds, over every span so far.
  const std::vector<double>& LatenessMs() const { return lateness_; }
  std::chrono::milliseconds interval() const { return interval_; }

 private:
  void Fired();

  std::chrono::milliseconds interval_;
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::vector<double> lateness_;
};

// The application with a watch on the longest event the user-interface
// thread handles: its wall time and the thread's own processor time (far
// apart when the thread waited for a processor), and what it was.
class EventTimer : public QApplication {
 public:
  using QApplication::QApplication;

  struct Longest {
    double wallMs = 0;
    double cpuMs = 0;
    std::string what;  // "UpdateRequest to dorvane::qt::BoardWindow"
  };
  void Watch(bool on) { watching_ = on; }
  const Longest& longest() const { return longest_; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  bool watching_ = false;
  int depth_ = 0;  // events sent while one is handled count as part of it
  Longest longest_;
};

// The processor time the calling thread has used so far.
double ThreadCpuMs();

// The value below which the fraction (0 to 1) of values lie, by nearest
// rank; 0 for none.
double Percentile(std::vector<double> values, double fraction);
double Worst(const std::vector<double>& values);

}  // namespace dorvane::bench

#endif  // VELKOR_BENCHMARKS_BOARD_BENCH_LATENCY_H_
