// One entry of 1 KiB, 64 KiB and 4 MiB stored and read back through the sealed store (frame,
// seal, ".tmp" + fsync + exchange + the folder's fsync, read, open, parse) against two floors:
// OpenSSL AES-256-GCM over the same bytes, one read and the decryption, with either one fsync'd
// write of the result in place, or the replacement a crash cannot tear (".tmp" + fsync + rename
// + the folder's fsync, the disk's part of the store's write). Prints store time over each
// floor's per size (medians of interleaved repetitions); the store's own work should stay
// within 1.3x of the floor that writes as safely as it does.
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/platform/async/clock.h"
#include "bench/offline/run_on_loop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tarn::core;

struct Fixture {
  QTemporaryDir dir;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore secure{keys};
  BlobKeyring ring{secure};
  std::shared_ptr<FileBlobStore> store =
      std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), ring, tarn::platform::systemClock());
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SealedStore(benchmark::State& state) {
  Fixture& f = fixture();
  const QByteArray bytes(static_cast<qsizetype>(state.range(0)), 'x');
  const QString key = QStringLiteral("GET https://pbx:443/api/v1/chat/rooms/r1/messages?");
  for (auto _ : state) {
    tarn::bench::runOnLoop(f.store->put(key, BlobEntry{QDateTime::currentDateTimeUtc(), bytes, true}));
    const std::optional<BlobEntry> back = tarn::bench::runOnLoop(f.store->get(key));
    if (!back || back->bytes.size() != bytes.size()) state.SkipWithError("entry lost");
  }
}
BENCHMARK(BM_SealedStore)->Arg(1024)->Arg(65536)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The floor's write: in place and flushed, or as the store's own replacement a crash cannot
// tear (writeFileAtomically).
bool writeFloor(const QString& path, const QByteArray& data, bool replace) {
  if (replace) return writeFileAtomically(path, data);
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data.constData(), static_cast<size_t>(data.size())) == data.size() && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void BM_PlainGcm(benchmark::State& state, bool replace) {
  Fixture& f = fixture();
  const QByteArray bytes(static_cast<qsizetype>(state.range(0)), 'x');
  const QString file = f.dir.path() + QStringLiteral("/plain.bin");
  const QByteArray path = QFile::encodeName(file);
  unsigned char key[32], nonce[12], tag[16];
  RAND_bytes(key, sizeof key);
  QByteArray out(bytes.size() + 16, '\0'), plain(bytes.size(), '\0'), read(bytes.size() + 16, '\0');
  for (auto _ : state) {
    RAND_bytes(nonce, sizeof nonce);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    std::memcpy(out.data() + bytes.size(), tag, 16);
    if (!writeFloor(file, out, replace)) state.SkipWithError("write");
    const int in = ::open(path.constData(), O_RDONLY);
    if (::read(in, read.data(), static_cast<size_t>(read.size())) != read.size()) state.SkipWithError("read");
    ::close(in);
    ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                      reinterpret_cast<const unsigned char*>(read.constData()), static_cast<int>(bytes.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, read.data() + bytes.size());
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &n) != 1)
      state.SkipWithError("tag");
    EVP_CIPHER_CTX_free(ctx);
  }
}
BENCHMARK_CAPTURE(BM_PlainGcm, fsync, false)->Arg(1024)->Arg(65536)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainGcm, safe_replace, true)->Arg(1024)->Arg(65536)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// Keeps every repetition's time; the ratio is taken of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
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
  // Both sides share the disk with whatever else runs: unless told otherwise, their
  // repetitions are interleaved at random, so that a busy spell weighs on both alike. The
  // library reads these defaults when the program loads, hence the fresh start.
  if (!std::getenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING")) {
    ::setenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true", 1);
    if (!std::getenv("BENCHMARK_REPETITIONS")) ::setenv("BENCHMARK_REPETITIONS", "9", 1);
    ::execv("/proc/self/exe", argv);
  }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1024", "65536", "4194304"}) {
    const std::string store = std::string("BM_SealedStore/") + size;
    const std::string inPlace = std::string("BM_PlainGcm/fsync/") + size;
    const std::string replaced = std::string("BM_PlainGcm/safe_replace/") + size;
    if (!reporter.times.count(store) || !reporter.times.count(inPlace) || !reporter.times.count(replaced)) continue;
    const double ratio = reporter.median(store) / reporter.median(replaced);
    std::printf(
        "%s bytes: sealed store %.1f us; GCM + fsync in place %.1f us, store / floor = %.3f; GCM + safe "
        "replacement %.1f us, store / floor = %.3f (medians of %zu)\n",
        size, reporter.median(store), reporter.median(inPlace), reporter.median(store) / reporter.median(inPlace),
        reporter.median(replaced), ratio, reporter.times[store].size());
    std::printf("  goal store / safe replacement at most 1.30: %s\n", ratio <= 1.3 ? "met" : "not met");
  }
  benchmark::Shutdown();
  return 0;
}
