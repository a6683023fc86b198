// What the keystroke benchmarks share: a typist's keys sent as the toolkit
// delivers them, each timed on its own in wall time and in the thread's
// processor time, and the counters of the figures.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/qt/message_queue.h"

// The n-th letter or blank of a typist's words.
inline char16_t TypistLetter(int n) {
  static const std::u16string words = u"the quick brown fox jumps over the lazy dog and types on ";
  return words[static_cast<size_t>(n) % words.size()];
}

// The n-th key of a typist: words and blanks, and every 40th key a
// Backspace that takes back the letter before it.
inline char16_t TypistKey(int n) { return n % 40 == 39 ? u'\b' : TypistLetter(n); }

// Press and release of the key that types c (a small letter, a blank or
// Backspace).
inline void SendTypistKey(QWidget* widget, char16_t c) {
  const int key = c == u'\b' ? Qt::Key_Backspace : c == u' ' ? Qt::Key_Space : Qt::Key_A + (c - u'a');
  const QString text = QString(QChar(c));
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// Adds up the area of the paint events the watched widgets receive.
class TPaintedArea : public QObject {
public:
  int64_t Pixels = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
        Pixels += static_cast<int64_t>(r.width()) * r.height();
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The processor time of this thread in milliseconds: on a busy machine
// the figure that wall time hides under waiting for a core.
inline double ThreadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A typist's rhythm: each key falls due a fixed time after the one before.
// Until it falls due, the toolkit's events and timers run as they come
// (background layout, delayed paints, the caret); each pass of them is
// timed. A pass that runs on past the moment the key falls due keeps the
// key waiting, as it keeps a user's key waiting.
class TTypistPace {
public:
  explicit TTypistPace(double paceMs) : FPace(paceMs) {
    FWake.setTimerType(Qt::PreciseTimer);
    FWake.setSingleShot(true);
  }

  // Runs the events until the next key falls due. Answers that moment,
  // and in waitedCpu the processor time of the pass the key waited for (0
  // when the key found the window idle).
  std::chrono::steady_clock::time_point RunUntilDue(double& waitedCpu) {
    using clock = std::chrono::steady_clock;
    waitedCpu = 0.0;
    if (!FStarted) {
      FStarted = true;
      FDue = clock::now();
      return FDue;
    }
    FDue += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double, std::milli>(FPace));
    for (auto now = clock::now(); now < FDue; now = clock::now()) {
      // The wake-up timer ends the wait for events a little before the key
      // falls due (its whole milliseconds would often wake it late, and
      // the key's time would take in the typist's own oversleeping); the
      // last moments go by in passes that do not wait.
      const double left = std::chrono::duration<double, std::milli>(FDue - now).count();
      const bool wait = left > 2.0;
      if (wait) FWake.start(static_cast<int>(std::floor(left - 1.0)));
      const double cpuStart = ThreadMilliseconds();
      QApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
      Application().ProcessMessages();
      const auto end = clock::now();
      const double cpu = ThreadMilliseconds() - cpuStart;
      // Only work counts as a pass: the wait for events takes no processor.
      WorstPassCpu = std::max(WorstPassCpu, cpu);
      if (end > FDue) waitedCpu = cpu;
    }
    FWake.stop();
    return FDue;
  }

  // The most processor time one pass of events between keys took.
  double WorstPassCpu = 0.0;

private:
  double FPace;
  bool FStarted = false;
  std::chrono::steady_clock::time_point FDue;
  QTimer FWake;
};

// The times of the keys, one by one, and what the slowest key did.
class TKeyTimes {
public:
  // Times one key: send(), then settle() (the queues and the paint).
  template <typename Send, typename Settle>
  void Time(Send send, Settle settle, TPaintedArea* painted) {
    TimeFrom(std::chrono::steady_clock::now(), 0.0, send, settle, painted);
  }

  // Times one key that fell due at `due` and waited for a pass of events of
  // waitedCpu processor time: from the moment it fell due through send()
  // and settle().
  template <typename Send, typename Settle>
  void TimeFrom(std::chrono::steady_clock::time_point due, double waitedCpu, Send send,
                Settle settle, TPaintedArea* painted) {
    const int64_t pixelsBefore = painted != nullptr ? painted->Pixels : 0;
    const double cpuStart = ThreadMilliseconds();
    send();
    settle();
    const double cpu = waitedCpu + ThreadMilliseconds() - cpuStart;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count();
    const int64_t pixels = painted != nullptr ? painted->Pixels - pixelsBefore : 0;
    if (Cpu.empty() || cpu > *std::max_element(Cpu.begin(), Cpu.end())) {
      WorstKey = static_cast<int>(Cpu.size());
      WorstKeyPixels = pixels;
    }
    Wall.push_back(wall);
    Cpu.push_back(cpu);
    Pixels += pixels;
  }

  // median_ms, p99_ms and worst_ms in wall time, the same in processor
  // time (cpu_*), the index of the key of most processor time and the
  // area it painted, and the area a key paints on average.
  void Report(benchmark::State& state) const {
    std::vector<double> wall = Wall;
    std::vector<double> cpu = Cpu;
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_ms"] = Percentile(wall, 0.5);
    state.counters["p99_ms"] = Percentile(wall, 0.99);
    state.counters["worst_ms"] = wall.empty() ? 0.0 : wall.back();
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
    state.counters["cpu_worst_ms"] = cpu.empty() ? 0.0 : cpu.back();
    state.counters["cpu_worst_key"] = WorstKey;
    state.counters["cpu_worst_key_px"] = static_cast<double>(WorstKeyPixels);
    state.counters["px_per_key"] =
        Wall.empty() ? 0.0 : static_cast<double>(Pixels) / static_cast<double>(Wall.size());
  }

  static double Percentile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    const size_t at =
        std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5));
    return sorted[at];
  }

  std::vector<double> Wall;
  std::vector<double> Cpu;
  int WorstKey = -1;
  int64_t WorstKeyPixels = 0;
  int64_t Pixels = 0;
};
