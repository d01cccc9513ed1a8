// Entries put into a store whose folder already holds 12,000 small entries (a long-used cache,
// left by an earlier run) against the same puts into a store whose folder holds none. Every
// 25th put starts the trim, so what a crowded folder costs it shows here. Prints crowded /
// empty per pair of interleaved repetitions; the goal is at most 1.2.
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/platform/async/clock.h"
#include "app/platform/crypto/crypto.h"
#include "bench/offline/run_on_loop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace tarn::core;

constexpr int kCrowd = 12000;
constexpr int kKeys = 50;           // puts cycle through these: new files, then replacements
constexpr int kPutsPerRound = 100;  // four trims in every round

void drain() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

struct Side {
  explicit Side(int crowd) {
    store = std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), ring, tarn::platform::systemClock());
    const QString folder = *store->folder();
    const QByteArray small(600, 's');
    for (int i = 0; i < crowd; ++i) {
      QFile f(folder + u'/' + store->entryFileName(QStringLiteral("GET /old/%1").arg(i)));
      if (!f.open(QIODevice::WriteOnly) || f.write(small) != small.size()) std::abort();
    }
    // The first put lists the folder once, as a new run does; that is not what is measured.
    tarn::bench::runOnLoop(store->put(QStringLiteral("warm"), entry()));
    drain();
  }
  BlobEntry entry() const { return BlobEntry{QDateTime::currentDateTimeUtc(), bytes, true}; }

  QTemporaryDir dir;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore secure{keys};
  BlobKeyring ring{secure};
  std::shared_ptr<FileBlobStore> store;
  QByteArray bytes = QByteArray(1024, 'x');
  int next = 0;
};

Side& crowded() {
  static Side side(kCrowd);
  return side;
}

Side& empty() {
  static Side side(0);
  return side;
}

void puts(benchmark::State& state, Side& side) {
  for (auto _ : state) {
    tarn::bench::runOnLoop(
        side.store->put(QStringLiteral("GET /rooms/r1/messages?page=%1").arg(side.next++ % kKeys), side.entry()));
    drain();  // the trim a put starts runs here, inside the measured time
  }
}

void BM_PutsIntoCrowdedFolder(benchmark::State& state) { puts(state, crowded()); }
BENCHMARK(BM_PutsIntoCrowdedFolder)->Iterations(kPutsPerRound)->Unit(benchmark::kMicrosecond);

void BM_PutsIntoEmptyFolder(benchmark::State& state) { puts(state, empty()); }
BENCHMARK(BM_PutsIntoEmptyFolder)->Iterations(kPutsPerRound)->Unit(benchmark::kMicrosecond);

// The run names carry the iteration count (and the repetitions when asked for).
struct Reporter : tarn::bench::RatioReporter {
  std::string nameStartingWith(const std::string& prefix) const {
    for (const auto& [name, kept] : samples)
      if (name.rfind(prefix, 0) == 0) return name;
    return prefix;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv, 9);
  crowded();
  empty();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string a = reporter.nameStartingWith("BM_PutsIntoCrowdedFolder");
  const std::string b = reporter.nameStartingWith("BM_PutsIntoEmptyFolder");
  const bool printed = reporter.printRatio("puts, 12,000 entries beside / none (us per put)", a, b);
  const bool met = reporter.printGoalAtMost(a, b, 1.2, "crowded / empty");
  benchmark::Shutdown();
  return printed && met ? 0 : 1;
}
