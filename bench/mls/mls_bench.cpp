// MLS core at 100, 1,000 and 10,000 members, each step timed on its own:
//   Add     one member added by a commit with its Welcome (the key package parsed and checked);
//   Join    a newcomer joining from that Welcome (tree, leaf signatures and parent hashes checked);
//   Create  one commit adding N-1 members to a group of one;
// and encrypt/decrypt; medians of 5 repetitions. Rows at 10,000 members report `vs_floor`: the
// time over the floor the library must stay within (add 20 ms, join 600 ms, create 2 s), so a
// ratio above 1 fails. Every row reports `vs_ed25519`: its time over one Ed25519 verification
// per member, measured in the same run, which depends far less on the machine. The peers are
// the bare primitives below. The core uses the library's worker pool, as inside tarn_mls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "mls/core/crypto.h"
#include "mls/core/device.h"
#include "mls/ffi/worker_pool.h"

using namespace tarn::mls;

namespace {

constexpr int kRepetitions = 5;

Device newDevice(int i) { return Device::create(Bytes{uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)}).value(); }

// Key packages of distinct members, shared by every group built here.
const std::vector<Bytes>& keyPackages(size_t n) {
  static std::vector<Bytes> kps;
  while (kps.size() < n) {
    Device d = newDevice(int(kps.size()) + 1);
    kps.push_back(d.keyPackage().value());
  }
  return kps;
}

// A group of `size` members as its creator sees it, made by one commit.
struct Fixture {
  Device owner;
  Bytes gid;
};

Fixture& fixture(int size) {
  static std::map<int, std::unique_ptr<Fixture>> cache;
  auto& f = cache[size];
  if (f) return *f;
  f = std::make_unique<Fixture>(Fixture{newDevice(0), {}});
  f->gid = f->owner.createGroup().value();
  if (size == 1) return *f;
  const auto& all = keyPackages(size_t(size - 1));
  std::vector<Bytes> adds(all.begin(), all.begin() + (size - 1));
  if (!f->owner.changeMembers(f->gid, {}, adds).ok() || !f->owner.mergePendingCommit(f->gid).ok()) std::abort();
  return *f;
}

// A member that decrypts what the owner sends, added once per size.
Device& reader(int size) {
  static std::map<int, std::unique_ptr<Device>> cache;
  auto& r = cache[size];
  if (r) return *r;
  Fixture& f = fixture(size);
  r = std::make_unique<Device>(newDevice(1 << 22 | size));
  auto pc = f.owner.addMember(f.gid, r->keyPackage().value());
  if (!pc.ok() || !f.owner.mergePendingCommit(f.gid).ok() || !r->joinGroup(*pc.value().welcome).ok()) std::abort();
  return *r;
}

double ed25519VerifySeconds() {
  static const double seconds = [] {
    auto kp = crypto::signatureGenerate();
    Bytes msg(100, 'x');
    Bytes sig = crypto::sign(kp.priv, msg);
    constexpr int kRounds = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(crypto::verify(kp.pub, msg, sig));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRounds;
  }();
  return seconds;
}

double floorSeconds(const char* step, int size) {
  if (size != 10000) return 0;
  if (std::string_view(step) == "add") return 0.020;
  if (std::string_view(step) == "join") return 0.600;
  return 2.0;
}

// Times `measured` per iteration (with `prepare` before it, untimed) and adds the ratios.
template <class Prepare, class Measured>
void timed(benchmark::State& state, const char* step, Prepare&& prepare, Measured&& measured) {
  int size = int(state.range(0));
  double total = 0;
  for (auto _ : state) {
    auto input = prepare();
    auto t0 = std::chrono::steady_clock::now();
    measured(input);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  double mean = total / double(state.iterations());
  if (double floor = floorSeconds(step, size); floor > 0) state.counters["vs_floor"] = mean / floor;
  state.counters["vs_ed25519"] = mean / (ed25519VerifySeconds() * size);
}

void BM_Add(benchmark::State& state) {
  int size = int(state.range(0));
  Fixture& f = fixture(size);
  int n = 0;
  timed(
      state, "add",
      [&] {
        (void)f.owner.clearPendingCommit(f.gid);  // keeps the group at its size
        return newDevice(1 << 20 | n++).keyPackage().value();
      },
      [&](const Bytes& kp) {
        auto pc = f.owner.addMember(f.gid, kp);
        if (!pc.ok() || !pc.value().welcome) state.SkipWithError("add failed");
        benchmark::DoNotOptimize(pc);
      });
  (void)f.owner.clearPendingCommit(f.gid);
}

void BM_Join(benchmark::State& state) {
  int size = int(state.range(0));
  Fixture& f = fixture(size - 1);
  int n = 0;
  struct Input {
    std::unique_ptr<Device> joiner;
    Bytes welcome;
  };
  timed(
      state, "join",
      [&] {
        Input in{std::make_unique<Device>(newDevice(1 << 21 | n++)), {}};
        auto pc = f.owner.addMember(f.gid, in.joiner->keyPackage().value());
        if (!pc.ok()) std::abort();
        in.welcome = *pc.value().welcome;
        (void)f.owner.clearPendingCommit(f.gid);
        return in;
      },
      [&](Input& in) {
        auto joined = in.joiner->joinGroup(in.welcome);
        if (!joined.ok()) state.SkipWithError("join failed");
        benchmark::DoNotOptimize(joined);
      });
}

void BM_Create(benchmark::State& state) {
  int size = int(state.range(0));
  const auto& all = keyPackages(size_t(size - 1));
  std::vector<Bytes> adds(all.begin(), all.begin() + (size - 1));
  struct Input {
    std::unique_ptr<Device> owner;
    Bytes gid;
  };
  timed(
      state, "create",
      [&] {
        Input in{std::make_unique<Device>(newDevice(0)), {}};
        in.gid = in.owner->createGroup().value();
        return in;
      },
      [&](Input& in) {
        auto pc = in.owner->changeMembers(in.gid, {}, adds);
        if (!pc.ok()) state.SkipWithError("commit failed");
        benchmark::DoNotOptimize(pc);
      });
}

void BM_EncryptDecrypt(benchmark::State& state) {
  int size = int(state.range(0));
  Fixture& f = fixture(size - 1);
  Device& r = reader(size - 1);
  Bytes msg(100, 'x');
  for (auto _ : state) {
    Bytes ct = f.owner.encrypt(f.gid, msg).value();
    auto pt = r.decrypt(f.gid, ct);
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

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Add)->Apply(sizes);
BENCHMARK(BM_Join)->Apply(sizes);
BENCHMARK(BM_Create)->Apply(sizes)->MinTime(0.1);
BENCHMARK(BM_EncryptDecrypt)->Arg(2)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerAesGcmSealOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerEd25519SignVerify)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The library's worker pool serves the core as it does inside tarn_mls.
  tarn::mls::ffi::shareWorkersWithCore();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
