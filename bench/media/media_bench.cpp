// Loopback calls between pairs of media sessions with test sources: set-up time from the
// offer to the first decoded audio at the far end, and CPU per call with 1 and 8 calls at once,
// each against a bare webrtcbin pair with the same audio path run in the same program.

#include "app/call/media/media_session.h"
#include "bench/media/bare_pair.h"
#include "bench/media/call_figures.h"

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

using namespace bench;
const auto options = testToneOptions;
Comparison compared;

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

// The first call of the process also makes the DTLS certificate: timed apart from the rest.
void BM_FirstCallSetup(benchmark::State& state) { firstSetup<Call>(state, compared); }
BENCHMARK(BM_FirstCallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Ours and the bare pair call by call, which goes first alternating.
void BM_CallSetupPairs(benchmark::State& state) { setupPairs<Call, bench::BarePair>(state, compared); }
BENCHMARK(BM_CallSetupPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_CpuPerCallPairs(benchmark::State& state) { cpuPerCallPairs<Call, bench::BarePair>(state, compared); }
BENCHMARK(BM_CpuPerCallPairs)->Arg(1)->Arg(8)->Iterations(kCpuPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const QStringList threadsBefore = tarn::test::threadNames();
  benchmark::RunSpecifiedBenchmarks();
  const int status = printRatios("against the bare webrtcbin pair (ours / bare):", "call set-up", compared);
  const bool threadsEnded = printThreadsLeft(threadsBefore);
  benchmark::Shutdown();
  return threadsEnded ? status : 1;
}
