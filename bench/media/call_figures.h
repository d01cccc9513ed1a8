#pragma once
// What the media and call benchmarks share: waiting on the event loop, the set-up and CPU-per-call
// measures of any call type C (connect(), farEndHearsAudio()) taken in turn with the bare
// webrtcbin pair's, and the closing ratios with their spread.

#include "app/platform/media/media_engine.h"
#include "tests/support/process_threads.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

inline tarn::platform::media::EngineOptions testToneOptions(double hz) {
  tarn::platform::media::EngineOptions o;
  o.sources = tarn::platform::media::EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

// Waits on the event loop, checking every 2 ms. It sleeps in between: the timed overload of
// processEvents ignores WaitForMoreEvents and would poll without end, a core taken from the calls.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 15000) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.start(2);
  while (!pred()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

inline void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The threads left once the last call's have ended: GLib's pools let their idle threads go at
// once, and the pooled ones are awaited (GStreamer names them after their last task,
// "element:pad" cut to 15 characters, GLib after the pool, "pool-...", whose spawner stays). Printed against those
// before the first call with the names added; a call that kept a thread shows here. False when pooled threads were
// still busy after 30 s.
inline bool printThreadsLeft(const QStringList& before) {
  g_thread_pool_set_max_unused_threads(0);
  const bool settled = spinUntil(
      [&] {
        const QStringList names = tarn::test::threadNames();
        return std::none_of(names.begin(), names.end(), tarn::test::pooledThread);
      },
      30000);
  const QStringList after = tarn::test::threadNames();
  QStringList added = after;
  for (const QString& name : before) added.removeOne(name);
  std::printf("  threads: %lld before the first call, %lld after the last%s%s%s\n", qint64(before.size()),
              qint64(after.size()), added.isEmpty() ? "" : " (added: ", qPrintable(added.join(u' ')),
              added.isEmpty() ? "" : ")");
  if (!settled) std::printf("  FAILED: pooled threads still busy 30 s after the last call\n");
  return settled;
}

inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Figures kept for the closing ratios, ours and the bare pair's taken in turn, call by call (a
// busy machine's slow spell then falls on both sides alike): set-up times, CPU per call by number
// of calls, the ratio of each pair, and the samples that failed.
struct Figures {
  std::vector<double> setupMs;
  std::map<int, std::vector<double>> cpuPercent;
};
struct Comparison {
  Figures ours, bare;
  std::vector<double> setupRatio;
  std::map<int, std::vector<double>> cpuRatio;
  int failed = 0;
};

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// "median (lowest–highest, n)".
inline std::string spread(const std::vector<double>& v, const char* format) {
  if (v.empty()) return "no samples";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  char text[160];
  const std::string f = std::string(format) + " (" + format + "–" + format + ", n=%zu)";
  std::snprintf(text, sizeof text, f.c_str(), median(v), *lo, *hi, v.size());
  return text;
}

// One call of type C from its start to the first decoded audio at the far end, in seconds; none
// when no audio came.
template <typename C>
std::optional<double> setupSample() {
  C call;
  QElapsedTimer t;
  t.start();
  call.connect();
  if (!spinUntil([&] { return call.farEndHearsAudio(); })) return std::nullopt;
  return t.nsecsElapsed() / 1e9;
}

// A sample that failed fails the run: a median of fewer samples than asked is not reported.
inline void failSample(benchmark::State& state, Comparison& keep, bool oursFailed) {
  ++keep.failed;
  state.SkipWithError(oursFailed ? "no audio at the far end of our call" : "no audio at the far end of the bare pair");
}

// The first call of a type also makes its DTLS certificate: timed apart, not compared.
template <typename C>
void firstSetup(benchmark::State& state, Comparison& keep) {
  for (auto _ : state) {
    const std::optional<double> s = setupSample<C>();
    if (!s) {
      failSample(state, keep, true);
      break;
    }
    state.SetIterationTime(*s);
  }
}

// Ours (A) and the bare pair (B) in turn, which goes first alternating; the iteration's time is
// ours.
template <typename A, typename B>
void setupPairs(benchmark::State& state, Comparison& keep) {
  int round = 0;
  for (auto _ : state) {
    std::optional<double> a, b;
    if (round++ % 2 == 0) {
      a = setupSample<A>();
      if (a) b = setupSample<B>();
    } else {
      b = setupSample<B>();
      if (b) a = setupSample<A>();
    }
    if (!a || !b) {
      failSample(state, keep, !a);
      break;
    }
    state.SetIterationTime(*a);
    keep.ours.setupMs.push_back(*a * 1000);
    keep.bare.setupMs.push_back(*b * 1000);
    keep.setupRatio.push_back(*a / *b);
  }
}

// CPU per call with n calls of type C up and streaming: one core fully busy is 100 %; both ends
// of each call are counted (and whatever else runs in this process for it). None when a call
// brought no audio.
template <typename C>
std::optional<double> cpuSample(int n) {
  std::vector<std::unique_ptr<C>> calls;
  for (int i = 0; i < n; ++i) {
    calls.push_back(std::make_unique<C>());
    calls.back()->connect();
  }
  for (auto& c : calls)
    if (!spinUntil([&] { return c->farEndHearsAudio(); })) return std::nullopt;
  idle(500);  // past the start-up bursts
  const double c0 = processCpuSeconds();
  QElapsedTimer t;
  t.start();
  idle(3000);
  const double wall = t.nsecsElapsed() / 1e9;
  return 100.0 * (processCpuSeconds() - c0) / wall / n;
}

// A call's few percent of a core vary by a tenth from one window to the next: each figure is
// the median of this many pairs.
constexpr int kCpuPairs = 8;

template <typename A, typename B>
void cpuPerCallPairs(benchmark::State& state, Comparison& keep) {
  const int n = int(state.range(0));
  int round = 0;
  for (auto _ : state) {
    std::optional<double> a, b;
    if (round++ % 2 == 0) {
      a = cpuSample<A>(n);
      if (a) b = cpuSample<B>(n);
    } else {
      b = cpuSample<B>(n);
      if (b) a = cpuSample<A>(n);
    }
    if (!a || !b) {
      failSample(state, keep, !a);
      break;
    }
    keep.ours.cpuPercent[n].push_back(*a);
    keep.bare.cpuPercent[n].push_back(*b);
    if (*b > 0) keep.cpuRatio[n].push_back(*a / *b);
  }
  state.counters["cpu_percent_per_call"] = median(keep.ours.cpuPercent[n]);
  state.counters["bare_cpu_percent_per_call"] = median(keep.bare.cpuPercent[n]);
  state.counters["calls"] = n;
}

// The closing lines: each side's median with its spread, the ratio of each pair's median and
// spread, and the goal (when given) as met or not. Returns the exit status: 1 when a sample
// failed or nothing was compared.
inline int printRatios(const char* heading, const char* setupLabel, const Comparison& c, double setupGoal = 0) {
  std::printf("\n%s\n", heading);
  bool compared = false;
  if (!c.setupRatio.empty()) {
    compared = true;
    std::printf("  %s: ours %s ms, bare %s ms\n    ratio per pair %s", setupLabel,
                spread(c.ours.setupMs, "%.1f").c_str(), spread(c.bare.setupMs, "%.1f").c_str(),
                spread(c.setupRatio, "%.2f").c_str());
    if (setupGoal > 0)
      std::printf(" (goal at most %.2f: %s)", setupGoal, median(c.setupRatio) <= setupGoal ? "met" : "not met");
    std::printf("\n");
  }
  for (const auto& [n, ratios] : c.cpuRatio) {
    if (ratios.empty()) continue;
    compared = true;
    std::printf("  CPU per call, %d call%s: ours %s %%, bare %s %%\n    ratio per pair %s\n", n, n == 1 ? "" : "s",
                spread(c.ours.cpuPercent.at(n), "%.2f").c_str(), spread(c.bare.cpuPercent.at(n), "%.2f").c_str(),
                spread(ratios, "%.2f").c_str());
  }
  if (c.failed > 0) {
    std::printf("  FAILED: %d sample%s brought no audio; the figures above are incomplete\n", c.failed,
                c.failed == 1 ? "" : "s");
    return 1;
  }
  return compared ? 0 : 1;
}

}  // namespace bench
