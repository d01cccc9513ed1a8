// MLS core at 100, 1,000 and 10,000 members, each step timed on its own:
//   Add     one member added by a commit with its Welcome (the key package parsed and checked);
//   Join    a newcomer joining from that Welcome (tree, leaf signatures and parent hashes checked);
//   Create  one commit adding N-1 members to a group of one;
// each with the core's fan-outs on 1 thread, 4 threads and one per processor (`threads:0`), and
// encrypt/decrypt. The peer is ts-mls doing the same steps in its own process (fetched by
// bench/mls/fetch-peer into the build folder), asked for one sample at a time: repetitions run
// in random interleaving, so its samples and ours take turns and share the machine's busy
// spells. At the end: the figures at 10,000 members for every thread setting with their spread,
// the goals met or not (on 4 threads a join within 600 ms and a creation within 2 s; on one, a
// join within 675 ms of CPU; with one thread per processor an add within 20 ms, a join within
// 600 ms and a creation within 2 s), and the ratio to the peer per pair of samples. Every row
// also reports `vs_ed25519`, its time over one Ed25519 verification per member in the same run.
// Exits 1 when a sample failed or the peer could not be run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <variant>

#include "bench/ratio_reporter.h"
#include "mls/core/crypto.h"
#include "mls/core/device.h"
#include "mls/ffi/worker_pool.h"

using namespace tarn::mls;

namespace {

constexpr int kRepetitions = 5;
constexpr int kThreadSettings[] = {1, 4, 0};  // 0: one per processor
constexpr int kPeerSizes[] = {100, 1000};     // the peer takes minutes for a 10,000-member group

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
  ffi::setCoreThreads(0);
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

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Times `measured` per iteration (with `prepare` before it, untimed) on the state's thread
// setting, and adds the ratio to Ed25519.
template <class Prepare, class Measured>
void timed(benchmark::State& state, Prepare&& prepare, Measured&& measured) {
  int size = int(state.range(0)), threads = int(state.range(1));
  double total = 0, cpu = 0;
  for (auto _ : state) {
    auto input = prepare();
    ffi::setCoreThreads(unsigned(threads));
    double c0 = processCpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    measured(input);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += processCpuSeconds() - c0;
    ffi::setCoreThreads(0);
    state.SetIterationTime(s);
    total += s;
  }
  double iterations = double(state.iterations());
  // Every thread of the process: the caller's and the pool's.
  state.counters["cpu_ms"] = cpu / iterations * 1e3;
  state.counters["vs_ed25519"] = total / iterations / (ed25519VerifySeconds() * size);
}

void BM_Add(benchmark::State& state) {
  int size = int(state.range(0));
  Fixture& f = fixture(size);
  int n = 0;
  timed(
      state,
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
      state,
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
      state,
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

// The peer's process, asked one line at a time: "STEP MEMBERS" answered by "ok SECONDS".
class Peer {
 public:
  static Peer& get() {
    static Peer peer;
    return peer;
  }
  ~Peer() {
    if (to_) std::fclose(to_);  // end of input ends the peer
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // The step's seconds, or an error text.
  std::variant<double, std::string> sample(const char* step, int members) {
    if (!problem_.empty()) return problem_;
    if (std::fprintf(to_, "%s %d\n", step, members) < 0 || std::fflush(to_) != 0) return fail("the peer stopped");
    char line[512];
    if (!std::fgets(line, sizeof line, from_)) return fail("the peer stopped");
    double seconds = 0;
    if (std::sscanf(line, "ok %lf", &seconds) == 1) return seconds;
    return std::string("the peer failed: ") + line;
  }

 private:
  Peer() {
    const std::string dir = TARN_MLS_PEER_DIR;
    if (access((dir + "/node_modules/ts-mls/package.json").c_str(), R_OK) != 0) {
      problem_ = "the peer is not fetched: run bench/mls/fetch-peer";
      return;
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      problem_ = "no pipe for the peer";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (chdir(dir.c_str()) == 0) execlp("node", "node", "ts_mls_peer.mjs", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    if (pid_ < 0 || !to_ || !from_) problem_ = "the peer could not start";
  }
  std::string fail(const char* what) {
    problem_ = what;
    return problem_;
  }

  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  std::string problem_;
};

void peerStep(benchmark::State& state, const char* step) {
  for (auto _ : state) {
    auto r = Peer::get().sample(step, int(state.range(0)));
    if (auto* error = std::get_if<std::string>(&r)) {
      state.SkipWithError(error->c_str());
      break;
    }
    state.SetIterationTime(std::get<double>(r));
  }
}

void BM_PeerTsMlsAdd(benchmark::State& state) { peerStep(state, "add"); }
void BM_PeerTsMlsJoin(benchmark::State& state) { peerStep(state, "join"); }
void BM_PeerTsMlsCreate(benchmark::State& state) { peerStep(state, "create"); }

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

void sizesAndThreads(benchmark::internal::Benchmark* b) {
  b->ArgNames({"members", "threads"});
  for (int members : {100, 1000, 10000})
    for (int threads : kThreadSettings) b->Args({members, threads});
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void peerSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"members"});
  for (int members : kPeerSizes) b->Arg(members);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

class Reporter : public tarn::bench::RatioReporter {
 public:
  Reporter() { output_options_ = isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) ++failed;
      auto cpu = r.counters.find("cpu_ms");
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && cpu != r.counters.end())
        cpuMs[r.benchmark_name()].push_back(cpu->second.value);
    }
    RatioReporter::ReportRuns(runs);
  }
  // The sample series whose name starts with `prefix` (names end in the time type).
  std::string find(const std::string& prefix) const {
    for (const auto& [name, _] : samples)
      if (name.rfind(prefix, 0) == 0) return name;
    return {};
  }
  std::map<std::string, std::vector<double>> cpuMs;  // per repetition, by benchmark name
  int failed = 0;
};

std::string ours(const char* step, int members, int threads) {
  return std::string("BM_") + step + "/members:" + std::to_string(members) + "/threads:" + std::to_string(threads) +
         "/";
}

const char* threadsText(int threads) { return threads == 0 ? "one per processor" : threads == 1 ? "1" : "4"; }

std::string spreadMs(const std::vector<double>& ms) {
  return ms.empty() ? "no samples" : tarn::bench::RatioReporter::spreadText(ms, "%.1f");
}

// The median with its spread, and whether the median is within `goalMs`.
void printGoal(const char* what, const std::vector<double>& ms, double goalMs) {
  const char* verdict = ms.empty() ? "not measured" : tarn::bench::medianOf(ms) <= goalMs ? "met" : "not met";
  std::printf("  %s: %s%s; goal ≤ %.0f ms: %s\n", what, spreadMs(ms).c_str(), ms.empty() ? "" : " ms", goalMs, verdict);
}

void summarize(const Reporter& rep) {
  auto wall = [&](const char* step, int members, int threads) {
    std::string name = rep.find(ours(step, members, threads));
    return name.empty() ? std::vector<double>() : rep.samples.at(name);
  };
  auto cpu = [&](const char* step, int members, int threads) {
    std::string name = rep.find(ours(step, members, threads));
    auto it = rep.cpuMs.find(name);
    return it == rep.cpuMs.end() ? std::vector<double>() : it->second;
  };
  std::printf("\nAt 10,000 members, by the core's threads (ms: median (lowest–highest, n)):\n");
  for (const char* step : {"Add", "Join", "Create"})
    for (int threads : kThreadSettings)
      std::printf("  %-6s %-17s wall %s, CPU %s\n", step, threadsText(threads),
                  spreadMs(wall(step, 10000, threads)).c_str(), spreadMs(cpu(step, 10000, threads)).c_str());

  std::printf("\nGoals:\n");
  printGoal("join of 10,000, 4 threads", wall("Join", 10000, 4), 600);
  printGoal("creation of 10,000, 4 threads", wall("Create", 10000, 4), 2000);
  // Half of the 1.35 s of CPU that the single-thread join cost before.
  printGoal("join of 10,000, 1 thread, CPU", cpu("Join", 10000, 1), 675);
  printGoal("add at 10,000, one thread per processor", wall("Add", 10000, 0), 20);
  printGoal("join of 10,000, one thread per processor", wall("Join", 10000, 0), 600);
  printGoal("creation of 10,000, one thread per processor", wall("Create", 10000, 0), 2000);

  std::printf("\nAgainst ts-mls (ours / peer, wall ms; a ratio below 1 is faster):\n");
  for (const char* step : {"Add", "Join", "Create"})
    for (int members : kPeerSizes) {
      std::string peer = rep.find(std::string("BM_PeerTsMls") + step + "/members:" + std::to_string(members) + "/");
      for (int threads : {1, 0}) {
        std::string label = "  " + std::string(step) + " " + std::to_string(members) + ", " + threadsText(threads) +
                            (threads == 1 ? " thread" : "");
        std::string mine = rep.find(ours(step, members, threads));
        if (peer.empty() || mine.empty() || !rep.printRatio(label.c_str(), mine, peer))
          std::printf("%s: no pair of samples\n", label.c_str());
      }
    }
}

}  // namespace

BENCHMARK(BM_Add)->Apply(sizesAndThreads);
BENCHMARK(BM_Join)->Apply(sizesAndThreads);
BENCHMARK(BM_Create)->Apply(sizesAndThreads)->MinTime(0.1);
BENCHMARK(BM_PeerTsMlsAdd)->Apply(peerSizes);
BENCHMARK(BM_PeerTsMlsJoin)->Apply(peerSizes);
BENCHMARK(BM_PeerTsMlsCreate)->Apply(peerSizes);
BENCHMARK(BM_EncryptDecrypt)->Arg(2)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerAesGcmSealOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerEd25519SignVerify)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a peer that stops is told by a failed write
  // The library's worker pool serves the core as it does inside tarn_mls.
  tarn::mls::ffi::shareWorkersWithCore();
  tarn::bench::initializeRepeated(&argc, argv, kRepetitions);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summarize(reporter);
  benchmark::Shutdown();
  if (reporter.failed > 0) std::printf("\n%d sample(s) failed\n", reporter.failed);
  return reporter.failed > 0 ? 1 : 0;
}
