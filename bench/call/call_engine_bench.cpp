// The call engine end to end: 1001 dials 1002 through Kamailio over secure WebSocket with
// SHA-256 digest and 1002 answers at once; set-up time from the dial to the first decoded audio
// at the far end, and CPU per call with 1 and 8 calls at once, each against a bare webrtcbin
// pair doing the same offer and answer over loopback in the same program.

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "bench/media/bare_pair.h"
#include "bench/media/call_figures.h"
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

using namespace bench;
const auto options = testToneOptions;
Comparison compared;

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
      return caller.engine.registration().status().state == RegistrationState::registered &&
             callee.engine.registration().status().state == RegistrationState::registered;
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
    // The callee may still hold the other calls of the sample: this one has ended there when
    // the callee has one call fewer.
    const qsizetype before = lines().callee.engine.currentCalls().size();
    try {
      tarn::test::runTask(lines().caller.engine.hangUp(id), 10s);
    } catch (...) {
    }
    if (before > 0) spinUntil([&] { return lines().callee.engine.currentCalls().size() < before; }, 5000);
  }
};

// The first call also makes the DTLS certificates and the TLS flows warm: timed apart.
void BM_FirstDial(benchmark::State& state) { firstSetup<EngineCall>(state, compared); }
BENCHMARK(BM_FirstDial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Ours and the bare pair call by call.
void BM_DialToFarAudioPairs(benchmark::State& state) { setupPairs<EngineCall, bench::BarePair>(state, compared); }
BENCHMARK(BM_DialToFarAudioPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_CpuPerCallPairs(benchmark::State& state) { cpuPerCallPairs<EngineCall, bench::BarePair>(state, compared); }
BENCHMARK(BM_CpuPerCallPairs)->Arg(1)->Arg(8)->Iterations(kCpuPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!lines().ready) {
    std::fprintf(stderr, "the lines did not register: %s\n", qPrintable(lines().proxy.error()));
    return 1;
  }
  const QStringList threadsBefore = tarn::test::threadNames();
  benchmark::RunSpecifiedBenchmarks();
  const int status =
      printRatios("against the bare webrtcbin pair (ours / bare):", "dial to far-end audio", compared, 1.5);
  const bool threadsEnded = printThreadsLeft(threadsBefore);
  benchmark::Shutdown();
  return threadsEnded ? status : 1;
}
