// Two call engines (users 1001 and 1002) register with a real Kamailio over secure WebSocket with
// SHA-256 digest and call each other with real media: test tones from GStreamer sources, heard
// at the far end by the tone measure. Real clock and sockets throughout.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "tests/call/media/session_pair.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/support/process_threads.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <glib.h>

#include <algorithm>
#include <iostream>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::test::Line;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::test::WssProxy;

namespace {

constexpr double kToneA = 440;

// Warnings of the media layer while a test runs: the far end's webrtcbin names every receive
// stream it cannot decode, which is how an RFC 4733 event stream shows up there.
QStringList gMediaWarnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(u"[media]")) gMediaWarnings << text;
}
constexpr double kToneB = 1000;
constexpr double kToneC = 700;

class CallEngineOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    a = std::make_unique<Line>(proxy, QStringLiteral("1001"), kToneA);
    b = std::make_unique<Line>(proxy, QStringLiteral("1002"), kToneB);
    ASSERT_TRUE(a->start()) << proxy.log().right(4000).toStdString();
    ASSERT_TRUE(b->start()) << proxy.log().right(4000).toStdString();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy.log().right(6000).toStdString() << std::endl;
    a.reset();
    b.reset();
  }
  // 1001 calls 1002 and 1002 answers; both ends connected.
  QString connectedCall() {
    const QString id = runTask(a->engine.call(QStringLiteral("1002")), 15s);
    if (!b->reaches(id, CallState::incoming)) return {};
    runTask(b->engine.answer(id), 15s);
    if (!a->reaches(id, CallState::active, 15s) || !b->reaches(id, CallState::active, 15s)) return {};
    return id;
  }

  WssProxy proxy{QStringLiteral("SHA-256")};
  std::unique_ptr<Line> a, b;
};

TEST_F(CallEngineOnKamailio, EachEndHearsTheOtherThroughHoldMuteAndHangUp) {
  const QString id = connectedCall();
  ASSERT_FALSE(id.isEmpty());
  // Both sides key their calls by the same Call-ID; the incoming one knows the caller.
  EXPECT_EQ(b->info(id)->remoteNumber, QStringLiteral("1001"));
  EXPECT_EQ(a->info(id)->remoteNumber, QStringLiteral("1002"));
  EXPECT_TRUE(a->hears(id, kToneB));
  EXPECT_TRUE(b->hears(id, kToneA));

  // Hold: our re-INVITE offers sendonly; the far end answers recvonly and stops sending.
  runTask(a->engine.setHold(id, true), 15s);
  EXPECT_EQ(a->info(id)->state, CallState::held);
  EXPECT_TRUE(a->info(id)->held);
  EXPECT_FALSE(a->info(id)->holdPending.has_value());
  EXPECT_TRUE(waitUntil([&] { return b->info(id)->remoteHeld; }, 5s));
  EXPECT_TRUE(a->hearsNo(id, kToneB));

  runTask(a->engine.setHold(id, false), 15s);
  EXPECT_EQ(a->info(id)->state, CallState::active);
  EXPECT_TRUE(waitUntil([&] { return !b->info(id)->remoteHeld; }, 5s));
  EXPECT_TRUE(a->hears(id, kToneB));
  EXPECT_TRUE(b->hears(id, kToneA));

  // Mute silences the microphone towards the far end only.
  a->engine.setMuted(id, true);
  EXPECT_TRUE(a->info(id)->muted);
  EXPECT_TRUE(b->hearsNo(id, kToneA));
  EXPECT_TRUE(a->hears(id, kToneB));
  a->engine.setMuted(id, false);
  EXPECT_TRUE(b->hears(id, kToneA));

  // Keys go out as RFC 4733 events on the audio sender: the far end's webrtcbin sees a
  // telephone-event stream arrive; the call stays up.
  gMediaWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
  runTask(a->engine.sendDtmf(id, QStringLiteral("12#")), 10s);
  const bool eventsArrived =
      waitUntil([&] { return gMediaWarnings.join(u'\n').contains(QStringLiteral("TELEPHONE-EVENT")); }, 5s);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(eventsArrived) << gMediaWarnings.join(u'\n').toStdString();
  EXPECT_EQ(a->info(id)->state, CallState::active);

  // The callee hangs up: a BYE ends both sides with their own reasons.
  runTask(b->engine.hangUp(id), 10s);
  EXPECT_EQ(b->endOf(id), CallEndReason::localHangup);
  EXPECT_EQ(a->endOf(id), CallEndReason::remoteHangup);
  EXPECT_TRUE(a->engine.currentCalls().isEmpty());
  EXPECT_TRUE(b->engine.currentCalls().isEmpty());
}

TEST_F(CallEngineOnKamailio, TheCallerHangsUp) {
  const QString id = connectedCall();
  ASSERT_FALSE(id.isEmpty());
  runTask(a->engine.hangUp(id), 10s);
  EXPECT_EQ(a->endOf(id), CallEndReason::localHangup);
  EXPECT_EQ(b->endOf(id), CallEndReason::remoteHangup);
}

TEST_F(CallEngineOnKamailio, RingingCallsEndWithTheReasonOfEachSide) {
  struct Case {
    const char* name;
    std::function<void(Line& callee, Line& caller, const QString& id)> act;
    CallEndReason caller, callee;
  };
  const Case cases[] = {
      {"declined", [](Line& callee, Line&, const QString& id) { runTask(callee.engine.reject(id, true), 10s); },
       CallEndReason::declined, CallEndReason::rejected},
      {"busy", [](Line& callee, Line&, const QString& id) { runTask(callee.engine.reject(id, false), 10s); },
       CallEndReason::busy, CallEndReason::rejected},
      {"cancelled", [](Line&, Line& caller, const QString& id) { runTask(caller.engine.hangUp(id), 10s); },
       CallEndReason::cancelled, CallEndReason::missed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = runTask(a->engine.call(QStringLiteral("1002")), 15s);
    ASSERT_TRUE(a->reaches(id, CallState::ringing));
    ASSERT_TRUE(b->reaches(id, CallState::incoming));
    // Ringing opens no microphone on the callee's side.
    EXPECT_EQ(b->engine.mediaSession(id), nullptr);
    c.act(*b, *a, id);
    EXPECT_EQ(a->endOf(id), c.caller);
    EXPECT_EQ(b->endOf(id), c.callee);
    EXPECT_TRUE(
        waitUntil([&] { return a->engine.currentCalls().isEmpty() && b->engine.currentCalls().isEmpty(); }, 5s));
  }
}

TEST_F(CallEngineOnKamailio, ACallSurvivesAProxyRestartAndTheLinesRegisterAgain) {
  const QString id = connectedCall();
  ASSERT_FALSE(id.isEmpty());
  QList<RegistrationState> seenA;
  QObject scope;  // the subscription ends with the test body
  QObject::connect(&a->engine, &WebRtcSipEngine::registrationChanged, &scope,
                   [&](const RegistrationStatus& s) { seenA << s.state; });
  ASSERT_TRUE(proxy.restart()) << proxy.error().toStdString();
  // Each line notices the lost flow and registers again through the back-off.
  EXPECT_TRUE(waitUntil([&] { return !seenA.isEmpty() && seenA.last() == RegistrationState::registered; }, 20s));
  EXPECT_NE(seenA.first(), RegistrationState::registered) << "the line never saw its flow go";
  EXPECT_TRUE(waitUntil([&] { return b->engine.registration().status().state == RegistrationState::registered; }, 20s));
  // The media never went through the proxy: both ends still hear each other.
  EXPECT_EQ(a->info(id)->state, CallState::active);
  EXPECT_TRUE(a->hears(id, kToneB));
  EXPECT_TRUE(b->hears(id, kToneA));
  // Hanging up still ends each side cleanly.
  runTask(a->engine.hangUp(id), 10s);
  EXPECT_EQ(a->endOf(id), CallEndReason::localHangup);
  if (b->info(id)->state != CallState::ended) runTask(b->engine.hangUp(id), 10s);
  EXPECT_TRUE(b->reaches(id, CallState::ended));
}

TEST_F(CallEngineOnKamailio, CameraAndScreenShareAreNegotiatedMidCall) {
  const QString id = connectedCall();
  ASSERT_FALSE(id.isEmpty());
  const auto framesAtB = [&] { return runTask(b->engine.stats(id)).framesDecoded.value_or(0); };

  runTask(a->engine.video().setCamera(id, true), 15s);
  EXPECT_TRUE(a->info(id)->video);
  EXPECT_FALSE(a->info(id)->videoPending.has_value());
  EXPECT_TRUE(waitUntil([&] { return b->info(id)->remoteVideo; }, 5s));
  EXPECT_TRUE(waitUntil([&] { return framesAtB() > 5; }, 10s));
  EXPECT_TRUE(a->engine.video().roster(id).localStream.has_value());

  // Sharing the screen replaces the camera and is marked as slides at the far end.
  runTask(a->engine.video().shareScreen(id, true), 15s);
  EXPECT_TRUE(a->info(id)->screenSharing);
  EXPECT_TRUE(waitUntil([&] { return b->info(id)->remoteScreenSharing; }, 5s));
  // Asking for the camera while sharing ends the share.
  runTask(a->engine.video().setCamera(id, true), 15s);
  EXPECT_FALSE(a->info(id)->screenSharing);
  EXPECT_TRUE(waitUntil([&] { return !b->info(id)->remoteScreenSharing; }, 5s));

  runTask(a->engine.video().setCamera(id, false), 15s);
  EXPECT_FALSE(a->info(id)->video);
  EXPECT_TRUE(waitUntil([&] { return !b->info(id)->remoteVideo; }, 5s));
  // Audio went on throughout.
  EXPECT_TRUE(b->hears(id, kToneA));
  EXPECT_EQ(b->engine.video().roster(QStringLiteral("no-such-call")).localStream.has_value(), false);
}

TEST_F(CallEngineOnKamailio, ANetworkChangeRestartsIceAndTheAudioComesBack) {
  const QString id = connectedCall();
  ASSERT_FALSE(id.isEmpty());
  QList<HandoverReport> reports;
  QObject scope;
  QObject::connect(&a->engine, &WebRtcSipEngine::handoverReported, &scope,
                   [&](const HandoverReport& r) { reports << r; });
  const QString before = a->engine.mediaSession(id)->peerConnection()->descriptions().remoteDescription()->sdp;
  runTask(a->engine.networkChanged(), 10s);
  // A new flow, a new registration, then an ICE restart towards the far end.
  ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, 20s));
  EXPECT_EQ(reports.first().trigger, HandoverTrigger::networkChange);
  EXPECT_EQ(reports.first().outcome, HandoverOutcome::recovered);
  EXPECT_EQ(reports.first().restarts, 1);
  EXPECT_FALSE(a->info(id)->mediaReconnecting);
  EXPECT_EQ(a->engine.registration().status().state, RegistrationState::registered);
  EXPECT_TRUE(
      iceRestarted(before, a->engine.mediaSession(id)->peerConnection()->descriptions().remoteDescription()->sdp));
  EXPECT_TRUE(a->hears(id, kToneB));
  EXPECT_TRUE(b->hears(id, kToneA));
}

TEST_F(CallEngineOnKamailio, ASecondCallWaitsWhileTheFirstIsHeld) {
  Line c(proxy, QStringLiteral("1003"), kToneC);
  ASSERT_TRUE(c.start());
  const QString first = connectedCall();
  ASSERT_FALSE(first.isEmpty());

  // A second caller rings while the first call goes on.
  const QString second = runTask(c.engine.call(QStringLiteral("1002")), 15s);
  ASSERT_TRUE(b->reaches(second, CallState::incoming));
  EXPECT_EQ(b->info(first)->state, CallState::active);
  EXPECT_EQ(b->engine.currentCalls().size(), 2);

  // Hold the first, take the second: each pair hears only its own far end.
  runTask(b->engine.setHold(first, true), 15s);
  runTask(b->engine.answer(second), 15s);
  ASSERT_TRUE(b->reaches(second, CallState::active, 15s));
  ASSERT_TRUE(c.reaches(second, CallState::active, 15s));
  EXPECT_TRUE(b->hears(second, kToneC));
  EXPECT_TRUE(c.hears(second, kToneB));
  EXPECT_TRUE(b->hearsNo(first, kToneA));
  EXPECT_TRUE(a->info(first)->remoteHeld);

  // The second caller leaves; the first call comes back.
  runTask(c.engine.hangUp(second), 10s);
  EXPECT_EQ(b->endOf(second), CallEndReason::remoteHangup);
  runTask(b->engine.setHold(first, false), 15s);
  EXPECT_EQ(b->info(first)->state, CallState::active);
  EXPECT_TRUE(b->hears(first, kToneA));
  EXPECT_TRUE(a->hears(first, kToneB));
}

TEST_F(CallEngineOnKamailio, EveryCallsThreadsEndWithIt) {
  // Idle pool threads leave at once instead of waiting for more work, so the count is exact.
  const gint unused = g_thread_pool_get_max_unused_threads();
  g_thread_pool_set_max_unused_threads(0);
  int n = 0;
  const auto oneCall = [&] {
    const QString id = connectedCall();
    if (id.isEmpty()) return false;
    // Either end hangs up, in turn.
    Line& ends = n++ % 2 == 0 ? *a : *b;
    runTask(ends.engine.hangUp(id), 10s);
    const bool ended = a->endOf(id).has_value() && b->endOf(id).has_value();
    return ended &&
           waitUntil([&] { return a->engine.currentCalls().isEmpty() && b->engine.currentCalls().isEmpty(); }, 5s);
  };
  // The first call starts what the process keeps for every call (the pipeline clock, GLib's
  // worker); once its pooled threads are gone, the count is the one each call must return to.
  ASSERT_TRUE(oneCall());
  const auto settled = [] {
    const QStringList names = tarn::test::threadNames();
    return std::none_of(names.begin(), names.end(), tarn::test::pooledThread);
  };
  ASSERT_TRUE(waitUntil(settled, 30s)) << tarn::test::threadNames().join(u' ').toStdString();
  const QStringList before = tarn::test::threadNames();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(oneCall());
  }
  EXPECT_TRUE(waitUntil([&] { return tarn::test::threadNames().size() <= before.size(); }, 60s))
      << "before: " << before.join(u' ').toStdString()
      << "\nafter:  " << tarn::test::threadNames().join(u' ').toStdString();
  g_thread_pool_set_max_unused_threads(unused);
}

}  // namespace
