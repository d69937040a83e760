// SPDX-License-Identifier: Apache-2.0
#include "board_bench_latency.h"

#include <QEvent>
#include <QMetaEnum>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace dorvane::bench {

LatencyProbe::LatencyProbe(std::chrono::milliseconds interval) : interval_(interval) {
  // A coarse timer may fire up to 5% late by design; that would be the
  // timer's slack, not the thread's.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(interval_);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void LatencyProbe::Start() {
  last_ = std::chrono::steady_clock::now();
  timer_.start();
}

void LatencyProbe::Stop() { timer_.stop(); }

void LatencyProbe::Fired() {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double, std::milli> gap = now - last_;
  last_ = now;
  // A firing after a late one may come early: Qt keeps to its schedule.
  lateness_.push_back(std::max(0.0, gap.count() - static_cast<double>(interval_.count())));
}

bool EventTimer::notify(QObject* receiver, QEvent* event) {
  if (!watching_ || depth_ > 0) return QApplication::notify(receiver, event);
  ++depth_;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMs();
  // Taken before: the receiver may be gone afterwards. The class's name is
  // static text.
  const QEvent::Type type = event->type();
  const char* receiverClass = receiver->metaObject()->className();
  const bool handled = QApplication::notify(receiver, event);
  const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
  if (wall.count() > longest_.wallMs) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    longest_ = {wall.count(), ThreadCpuMs() - cpuStart,
                std::string(typeName != nullptr ? typeName : "an event") + " to " + receiverClass};
  }
  --depth_;
  return handled;
}

double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace dorvane::bench
