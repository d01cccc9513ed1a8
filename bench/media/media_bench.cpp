// Loopback calls between pairs of media sessions with test sources: set-up time from the
// offer to the first decoded audio at the far end, and CPU per call with 1 and 8 calls at once
// (the 8-call figure is read against the 1-call run of the same program).

#include "app/call/media/media_session.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <ctime>
#include <memory>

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

void BM_CallSetup(benchmark::State& state) {
  for (auto _ : state) {
    Call call;
    QElapsedTimer t;
    t.start();
    call.connect();
    if (!spinUntil([&] { return call.farEndHearsAudio(); })) {
      state.SkipWithError("no audio at the far end");
      break;
    }
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_CallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CpuPerCall(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<Call>> calls;
  for (int i = 0; i < n; ++i) {
    calls.push_back(std::make_unique<Call>());
    calls.back()->connect();
  }
  for (auto& c : calls)
    if (!spinUntil([&] { return c->farEndHearsAudio(); })) state.SkipWithError("no audio at the far end");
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
  state.counters["cpu_percent_per_call"] = 100.0 * cpu / wall / n;
  state.counters["calls"] = n;
}
BENCHMARK(BM_CpuPerCall)->Arg(1)->Arg(8)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
