// MLS core: add-member commit + Welcome + join, and encrypt/decrypt, for groups of 2, 100 and
// 1,000 members. The peers in the same program are the bare primitives underneath (one AES-128-GCM
// seal and open; one Ed25519 sign and verify), so figures read as ratios against them.
#include <benchmark/benchmark.h>

#include <map>

#include "mls/core/crypto.h"
#include "mls/core/device.h"

using namespace tarn::mls;

namespace {

struct Fixture {
  Device owner;
  std::optional<Device> reader;  // a real second member for decryption
  Bytes gid;
};

Device newDevice(int i) { return Device::create(Bytes{uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)}).value(); }

// The owner adds size-2 members in batches (only the owner follows), then a real reader last.
Fixture& fixture(int size) {
  static std::map<int, std::unique_ptr<Fixture>> cache;
  auto& f = cache[size];
  if (f) return *f;
  f = std::make_unique<Fixture>(Fixture{newDevice(0), std::nullopt, {}});
  f->gid = f->owner.createGroup().value();
  std::vector<Bytes> batch;
  auto flush = [&] {
    if (batch.empty()) return;
    auto pc = f->owner.changeMembers(f->gid, {}, batch);
    if (!pc.ok()) std::abort();
    (void)f->owner.mergePendingCommit(f->gid);
    batch.clear();
  };
  for (int i = 1; i < size - 1; ++i) {
    batch.push_back(newDevice(i).keyPackage().value());
    if (batch.size() == 100) flush();
  }
  flush();
  Device reader = newDevice(size);
  auto pc = f->owner.addMember(f->gid, reader.keyPackage().value()).value();
  (void)f->owner.mergePendingCommit(f->gid);
  if (!reader.joinGroup(*pc.welcome).ok()) std::abort();
  f->reader.emplace(std::move(reader));
  return *f;
}

void BM_AddMemberCommitWelcomeJoin(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Device joiner = newDevice(1 << 20 | n++);
    Bytes kp = joiner.keyPackage().value();
    state.ResumeTiming();
    auto pc = f.owner.addMember(f.gid, kp);
    auto joined = joiner.joinGroup(*pc.value().welcome);
    benchmark::DoNotOptimize(joined);
    state.PauseTiming();
    if (!joined.ok()) state.SkipWithError("join failed");
    (void)f.owner.clearPendingCommit(f.gid);  // keeps the group at its size
    state.ResumeTiming();
  }
}

void BM_EncryptDecrypt(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  Bytes msg(100, 'x');
  for (auto _ : state) {
    Bytes ct = f.owner.encrypt(f.gid, msg).value();
    auto pt = f.reader->decrypt(f.gid, ct);
    if (!pt.ok()) state.SkipWithError("decrypt failed");
    benchmark::DoNotOptimize(pt);
  }
}

void BM_PeerAesGcmSealOpen(benchmark::State& state) {
  Bytes key(16, 1), nonce(12, 2), msg(100, 'x');
  for (auto _ : state) {
    Bytes ct = crypto::aeadSeal(key, nonce, {}, msg);
    benchmark::DoNotOptimize(crypto::aeadOpen(key, nonce, {}, ct));
  }
}

void BM_PeerEd25519SignVerify(benchmark::State& state) {
  auto kp = crypto::signatureGenerate();
  Bytes msg(100, 'x');
  for (auto _ : state) {
    Bytes sig = crypto::sign(kp.priv, msg);
    benchmark::DoNotOptimize(crypto::verify(kp.pub, msg, sig));
  }
}

}  // namespace

BENCHMARK(BM_AddMemberCommitWelcomeJoin)->Arg(2)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptDecrypt)->Arg(2)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerAesGcmSealOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerEd25519SignVerify)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
