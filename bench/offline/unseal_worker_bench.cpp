// Opening a 4 MiB sealed state the way a load does (openSealedAsync: on the worker, resuming on
// the event loop) against bare OpenSSL AES-256-GCM decryption of the same bytes on the calling
// thread. Prints worker time over bare time (medians of interleaved repetitions) and the event
// loop's longest stall while the worker ran: a 1 ms timer ticks throughout, and the longest gap
// between its ticks is what a screen would have frozen for.
#include "app/core/offline/sealed.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tarn::core;

constexpr qsizetype kStateBytes = 4 << 20;
// Same 15 bytes as the sealed format's label; the bare side needs it to authenticate.
const QByteArray kLabel = QByteArrayLiteral("tarn-sealed-v01");

struct Fixture {
  QByteArray key = tarn::platform::randomBytes(32);
  QByteArray blob = sealBytes(key, QByteArray(kStateBytes, 's'));
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double longestStallMs = 0;

void BM_UnsealOnWorker(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.nsecsElapsed());
      sinceTick.restart();
    });
    ticker.start();
    bool done = false;
    std::optional<QByteArray> plain;
    auto runner = [&]() -> QCoro::Task<void> {
      auto opening = openSealedAsync(f.key, f.blob);
      plain = co_await std::move(opening);
      done = true;
    };
    auto started = runner();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    longest = std::max(longest, sinceTick.nsecsElapsed());
    longestStallMs = std::max(longestStallMs, static_cast<double>(longest) / 1e6);
    if (!plain || plain->size() != kStateBytes) state.SkipWithError("not opened");
  }
}
BENCHMARK(BM_UnsealOnWorker)->Unit(benchmark::kMicrosecond);

void BM_BareDecryption(benchmark::State& state) {
  Fixture& f = fixture();
  const auto* in = reinterpret_cast<const unsigned char*>(f.blob.constData());
  const int n = static_cast<int>(f.blob.size() - kSealedOverhead);
  QByteArray plain(n, '\0');
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(f.key.constData()),
                       in + 4);
    EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kLabel.constData()),
                      static_cast<int>(kLabel.size()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, in + 16, n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(in + 16 + n));
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1)
      state.SkipWithError("tag");
    EVP_CIPHER_CTX_free(ctx);
  }
}
BENCHMARK(BM_BareDecryption)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  double median(const std::string& name) {
    std::vector<double> v = times[name];
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions, so that a busy spell of the machine weighs on both sides alike.
  if (!std::getenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING")) {
    ::setenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true", 1);
    if (!std::getenv("BENCHMARK_REPETITIONS")) ::setenv("BENCHMARK_REPETITIONS", "9", 1);
    ::execv("/proc/self/exe", argv);
  }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string worker = "BM_UnsealOnWorker", bare = "BM_BareDecryption";
  if (reporter.times.count(worker) && reporter.times.count(bare))
    std::printf(
        "4 MiB state: unsealed on the worker %.1f us, bare decryption %.1f us, worker / bare = %.3f (medians of %zu); "
        "longest event-loop stall %.2f ms\n",
        reporter.median(worker), reporter.median(bare), reporter.median(worker) / reporter.median(bare),
        reporter.times[worker].size(), longestStallMs);
  benchmark::Shutdown();
  return 0;
}
