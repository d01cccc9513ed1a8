// The call engine end to end: 1001 dials 1002 through Kamailio over secure WebSocket with
// SHA-256 digest and 1002 answers at once; set-up time from the dial to the first decoded audio
// at the far end, and CPU per call with 1 and 8 calls at once, each against a bare webrtcbin
// pair doing the same offer and answer over loopback in the same program.

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "bench/media/bare_pair.h"
#include "tests/peers/call_engine/wss_proxy.h"
#include "tests/support/qt_test_support.h"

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
using namespace std::chrono_literals;
namespace pm = tarn::platform::media;

namespace {

pm::EngineOptions options(double hz) {
  pm::EngineOptions o;
  o.sources = pm::EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

// Waits on the event loop (not spinning, so the loop's own CPU stays honest).
bool spinUntil(const std::function<bool()>& pred, int limitMs = 15000) {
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

struct Line {
  Line(const tarn::test::WssProxy& proxy, const QString& user, double hz) : media(nullptr, options(hz)), engine(media) {
    account.wsUri = proxy.wssUrl();
    account.trustedCertificate = proxy.certificate();
    account.domain = QStringLiteral("example.test");
    account.user = user;
    account.authUser = user;
    account.password = tarn::types::SecretText(proxy.password());
    account.instanceId = QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-00000000") + user;
  }
  SipAccountConfig account;
  MediaSessionFactory media;
  WebRtcSipEngine engine;
};

// The two lines of the run, registered once.
struct Lines {
  tarn::test::WssProxy proxy{QStringLiteral("SHA-256")};
  Line caller{proxy, QStringLiteral("1001"), 440};
  Line callee{proxy, QStringLiteral("1002"), 1000};
  QObject scope;
  bool ready = false;
  Lines() {
    if (!proxy.isRunning()) return;
    // The callee answers every call as soon as it rings.
    QObject::connect(&callee.engine, &WebRtcSipEngine::callUpdated, &scope, [this](const CallInfo& c) {
      if (c.state == CallState::incoming)
        tarn::platform::detach(callee.engine.answer(c.id), QStringLiteral("bench answer"));
    });
    for (Line* l : {&caller, &callee}) tarn::test::runTask(l->engine.start(l->account), 15s);
    ready = spinUntil([&] {
      return caller.engine.registration().state == RegistrationState::registered &&
             callee.engine.registration().state == RegistrationState::registered;
    });
  }
};

Lines& lines() {
  static Lines* l = new Lines();  // lives until the process ends, after the last call
  return *l;
}

struct EngineCall {
  QString id;
  void connect() {
    Lines& l = lines();
    if (!l.ready) return;
    id = tarn::test::runTask(l.caller.engine.call(QStringLiteral("1002")), 15s);
  }
  bool farEndHearsAudio() const {
    if (id.isEmpty()) return false;
    try {
      WebRtcMediaSession* far = lines().callee.engine.mediaSession(id);
      return far && far->engine()->playbackLevel() > 0.02;
    } catch (const SipEngineException&) {
      return false;  // not rung yet
    }
  }
  ~EngineCall() {
    if (id.isEmpty()) return;
    try {
      tarn::test::runTask(lines().caller.engine.hangUp(id), 10s);
    } catch (...) {
    }
    spinUntil([&] { return lines().callee.engine.currentCalls().isEmpty(); }, 5000);
  }
};

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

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
  // One core fully busy is 100 %; both ends of each call are counted (and, for ours, the
  // signalling of both lines; Kamailio runs in its own process and is not counted).
  keep.cpuPercent[n] = 100.0 * cpu / wall / n;
  state.counters["cpu_percent_per_call"] = keep.cpuPercent[n];
  state.counters["calls"] = n;
}

// The first call also makes the DTLS certificates and the TLS flows warm: timed apart.
void BM_FirstDial(benchmark::State& state) { setup<EngineCall>(state, nullptr); }
BENCHMARK(BM_FirstDial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_DialToFarAudio(benchmark::State& state) { setup<EngineCall>(state, &ours); }
BENCHMARK(BM_DialToFarAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_BareCallSetup(benchmark::State& state) { setup<bench::BarePair>(state, &bare); }
BENCHMARK(BM_BareCallSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CpuPerCall(benchmark::State& state) { cpuPerCall<EngineCall>(state, ours); }
BENCHMARK(BM_CpuPerCall)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_BareCpuPerCall(benchmark::State& state) { cpuPerCall<bench::BarePair>(state, bare); }
BENCHMARK(BM_BareCpuPerCall)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);

void printRatios() {
  std::printf("\nagainst the bare webrtcbin pair (ours / bare; goal at most 1.5):\n");
  const double so = median(ours.setupMs), sb = median(bare.setupMs);
  if (so > 0 && sb > 0) std::printf("  dial to far-end audio     %7.1f ms / %7.1f ms = %.2f\n", so, sb, so / sb);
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
  if (!lines().ready) {
    std::fprintf(stderr, "the lines did not register: %s\n", qPrintable(lines().proxy.error()));
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  benchmark::Shutdown();
  return 0;
}
