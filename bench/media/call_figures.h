#pragma once
// What the media and call benchmarks share: waiting on the event loop, the set-up and CPU-per-call
// measures of any call type C (connect(), farEndHearsAudio()), and the closing ratios against
// the bare webrtcbin pair.

#include "app/platform/media/media_engine.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bench {

inline tarn::platform::media::EngineOptions testToneOptions(double hz) {
  tarn::platform::media::EngineOptions o;
  o.sources = tarn::platform::media::EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

// Waits on the event loop (not spinning, so the loop's own CPU stays honest), checking every 2 ms.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 15000) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.start(2);
  while (!pred()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

inline void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Figures kept for the closing ratios: set-up times and CPU per call by number of calls.
struct Figures {
  std::vector<double> setupMs;
  std::map<int, double> cpuPercent;
};

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename C>
void setup(benchmark::State& state, Figures* keep) {
  for (auto _ : state) {
    C call;
    QElapsedTimer t;
    t.start();
    call.connect();
    if (!spinUntil([&] { return call.farEndHearsAudio(); })) {
      state.SkipWithError("no audio at the far end");
      break;
    }
    const double s = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    if (keep) keep->setupMs.push_back(s * 1000);
  }
}

// One core fully busy is 100 %; both ends of each call are counted (and whatever else runs in
// this process for it).
template <typename C>
void cpuPerCall(benchmark::State& state, Figures& keep) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<C>> calls;
  for (int i = 0; i < n; ++i) {
    calls.push_back(std::make_unique<C>());
    calls.back()->connect();
  }
  for (auto& c : calls)
    if (!spinUntil([&] { return c->farEndHearsAudio(); })) {
      state.SkipWithError("no audio at the far end");
      return;
    }
  idle(500);  // past the start-up bursts
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    idle(2000);
    wall += t.nsecsElapsed() / 1e9;
    cpu += processCpuSeconds() - c0;
  }
  keep.cpuPercent[n] = 100.0 * cpu / wall / n;
  state.counters["cpu_percent_per_call"] = keep.cpuPercent[n];
  state.counters["calls"] = n;
}

inline void printRatios(const char* heading, const char* setupLabel, const Figures& ours, const Figures& bare) {
  std::printf("\n%s\n", heading);
  const double so = median(ours.setupMs), sb = median(bare.setupMs);
  if (so > 0 && sb > 0) std::printf("  %-24s %7.1f ms / %7.1f ms = %.2f\n", setupLabel, so, sb, so / sb);
  for (const auto& [n, cpu] : ours.cpuPercent) {
    const auto b = bare.cpuPercent.find(n);
    if (b == bare.cpuPercent.end() || b->second <= 0) continue;
    std::printf("  CPU per call, %d call%s   %7.2f %%  / %7.2f %%  = %.2f\n", n, n == 1 ? " " : "s", cpu, b->second,
                cpu / b->second);
  }
}

}  // namespace bench
