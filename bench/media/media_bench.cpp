// Loopback calls between pairs of media sessions with test sources: set-up time from the
// offer to the first decoded audio at the far end, and CPU per call with 1 and 8 calls at once,
// each against a bare webrtcbin pair with the same audio path run in the same program.

#include "app/call/media/media_session.h"
#include "bench/media/bare_pair.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace tarn::call;
namespace pm = tarn::platform::media;

namespace {

pm::EngineOptions options(double hz) {
  pm::EngineOptions o;
  o.sources = pm::EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

// Waits on the event loop (not spinning, so the loop's own CPU stays honest), checking every 2 ms.
bool spinUntil(const std::function<bool()>& pred, int limitMs = 10000) {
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

void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  auto runner = [&]() -> QCoro::Task<void> {
    try {
      out.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
  };
  auto r = runner();
  spinUntil([&] { return out.has_value() || error; });
  if (error) std::rethrow_exception(error);
  return std::move(*out);
}

void run(QCoro::Task<void> task) {
  bool done = false;
  std::exception_ptr error;
  auto runner = [&]() -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto r = runner();
  spinUntil([&] { return done; });
  if (error) std::rethrow_exception(error);
}

struct Call {
  MediaSessionFactory fa{nullptr, options(440)};
  MediaSessionFactory fb{nullptr, options(1000)};
  std::shared_ptr<WebRtcMediaSession> a = run(fa.create({}));
  std::shared_ptr<WebRtcMediaSession> b = run(fb.create({}));
  void connect() {
    const QString offer = run(a->createOffer());
    const QString answer = run(b->answerOffer(offer));
    run(a->applyAnswer(answer));
  }
  bool farEndHearsAudio() const { return b->engine()->playbackLevel() > 0.02; }
};

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Figures kept for the closing ratios: set-up medians and CPU per call, ours and the bare pair.
struct Figures {
  std::vector<double> setupMs;
  std::map<int, double> cpuPercent;
};
Figures ours, bare;

double median(std::vector<double> v) {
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
  // One core fully busy is 100 %; both ends of each call are counted.
  keep.cpuPercent[n] = 100.0 * cpu / wall / n;
  state.counters["cpu_percent_per_call"] = keep.cpuPercent[n];
  state.counters["calls"] = n;
}

// The first call of the process also makes the DTLS certificate: timed apart from the rest.
void BM_FirstCallSetup(benchmark::State& state) { setup<Call>(state, nullptr); }
BENCHMARK(BM_FirstCallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_CallSetup(benchmark::State& state) { setup<Call>(state, &ours); }
BENCHMARK(BM_CallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_BareCallSetup(benchmark::State& state) { setup<bench::BarePair>(state, &bare); }
BENCHMARK(BM_BareCallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CpuPerCall(benchmark::State& state) { cpuPerCall<Call>(state, ours); }
BENCHMARK(BM_CpuPerCall)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_BareCpuPerCall(benchmark::State& state) { cpuPerCall<bench::BarePair>(state, bare); }
BENCHMARK(BM_BareCpuPerCall)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);

void printRatios() {
  std::printf("\nagainst the bare webrtcbin pair (ours / bare):\n");
  const double so = median(ours.setupMs), sb = median(bare.setupMs);
  if (so > 0 && sb > 0) std::printf("  call set-up, median      %7.1f ms / %7.1f ms = %.2f\n", so, sb, so / sb);
  for (const auto& [n, cpu] : ours.cpuPercent) {
    const auto b = bare.cpuPercent.find(n);
    if (b == bare.cpuPercent.end() || b->second <= 0) continue;
    std::printf("  CPU per call, %d call%s   %7.2f %%  / %7.2f %%  = %.2f\n", n, n == 1 ? " " : "s", cpu, b->second,
                cpu / b->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  benchmark::Shutdown();
  return 0;
}
