// The feature-code test call on a real line: the line dials "*22" through Kamailio with
// rtpengine, where SIPp stands in for the server's side, which answers and hangs up and then
// calls back. The call back is answered as the user would; SIPp echoes the line's audio through
// the relay, and the verdict comes from the call's own media statistics.
#include "app/call/phone/phone_state.h"
#include "app/notify/readiness/test_call_watcher.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/kamailio/kamailio_process.h"
#include "tests/peers/sip_calls/call_peers.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tarn;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST(FeatureCodeTestOnKamailio, TheServersCallBackIsAnsweredAndItsEchoedAudioJudged) {
  // What the run touches outlives the line: a run cut short by a failure may still hear the
  // line's last snapshots as it stops.
  call::PhoneState phone;
  QList<std::function<void(const call::PhoneState&)>> listeners;
  notify::PushReadiness readiness;
  bool done = false;
  std::optional<call::MediaStats> largest;
  tarn::test::RtpEngineProcess rtpengine;
  ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
  tarn::test::RelayProxy proxy(rtpengine.ngPort());
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::test::Line line(proxy, QStringLiteral("1001"), 440);
  ASSERT_TRUE(line.start()) << proxy.log().right(4000).toStdString();
  tarn::test::SippProcess code(QStringLiteral("uas_test_code.xml"), proxy.sippPort(), {}, {},
                               {QStringLiteral("-mp"), QString::number(tarn::test::freeUdpPort())});
  ASSERT_TRUE(code.started());

  // The phone as the line's snapshots make it, and its listeners.
  QObject::connect(&line.engine, &call::WebRtcSipEngine::callUpdated, [&](const call::CallInfo& c) {
    phone = phone.withCall(c);
    // A listener released by an earlier one (the run ending) is not called.
    for (qsizetype i = 0; i < listeners.size(); ++i)
      if (const auto l = listeners[i]) l(phone);
  });
  notify::FeatureCodeTestParts p;
  p.state = [&] { return readiness; };
  p.publish = [&](notify::PushReadiness s) { readiness = std::move(s); };
  p.testCode = []() -> QCoro::Task<QString> { co_return QStringLiteral("*22"); };
  p.dial = [&](QString number) -> QCoro::Task<void> {
    auto calling = line.engine.call(std::move(number));
    co_await std::move(calling);
  };
  p.phone = [&] { return phone; };
  p.listen = [&](std::function<void(const call::PhoneState&)> l) {
    listeners.append(std::move(l));
    const qsizetype at = listeners.size() - 1;
    return std::function<void()>([&listeners, at] { listeners[at] = {}; });
  };
  p.stats = [&](QString id) -> QCoro::Task<std::optional<call::MediaStats>> {
    auto reading = line.engine.stats(std::move(id));
    const call::MediaStats s = co_await std::move(reading);
    if (!largest || s.packetsSent >= largest->packetsSent) largest = s;
    co_return s;
  };
  p.refresh = []() -> QCoro::Task<void> { co_return; };
  p.timers = &line.engine.timers();
  p.now = [&] { return line.engine.clock().now(); };
  platform::detach(
      [](notify::FeatureCodeTestParts parts, bool* finished) -> QCoro::Task<void> {
        QCoro::Task<void> running = notify::runFeatureCodeTest(std::move(parts));
        co_await std::move(running);
        *finished = true;
      }(std::move(p), &done),
      QStringLiteral("test call"));

  const QString dialled = line.waitForCall();
  ASSERT_FALSE(dialled.isEmpty());
  ASSERT_TRUE(code.succeeded(30s)) << code.log().toStdString() << proxy.log().right(4000).toStdString();
  EXPECT_EQ(line.endOf(dialled), call::CallEndReason::remoteHangup);
  EXPECT_TRUE(waitUntil([&] { return readiness.testStage == types::TestStage::waiting; }));

  tarn::test::SippProcess back(
      QStringLiteral("uac_test_call_back.xml"), tarn::test::freeUdpPort(),
      QStringLiteral("127.0.0.1:%1").arg(proxy.udpPort()), QStringLiteral("1001"),
      {QStringLiteral("-rtp_echo"), QStringLiteral("-mp"), QString::number(tarn::test::freeUdpPort())});
  const QString callBack = line.waitForCall(2);
  ASSERT_FALSE(callBack.isEmpty()) << back.log().toStdString() << proxy.log().right(4000).toStdString();
  ASSERT_TRUE(line.reaches(callBack, call::CallState::incoming));
  EXPECT_TRUE(waitUntil([&] { return readiness.testStage == types::TestStage::inCall; }));
  runTask(line.engine.answer(callBack), 15s);
  ASSERT_TRUE(line.reaches(callBack, call::CallState::active, 15s));
  EXPECT_TRUE(back.succeeded(40s)) << back.log().toStdString() << proxy.log().right(4000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
  ASSERT_TRUE(largest.has_value());
  std::cout << "call back: " << largest->packetsSent << " packets sent, " << largest->packetsReceived << " received"
            << std::endl;
  EXPECT_EQ(readiness.testStage, types::TestStage::done);
  EXPECT_EQ(readiness.testVerdict, types::TestCallVerdict::succeeded);
}
