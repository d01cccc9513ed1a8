// The call the server makes to the user's line after a take, through a real Kamailio with
// rtpengine bridging a plain SIPp caller to the call engine: the screening store claims the
// screening for its take (sent to the stand-in server), and the INVITE whose "x-velk-screened"
// names it is answered by itself, once, with its audio session (no video); without a claim it is
// left ringing.
#include "app/ai/public/screening_sessions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/sip_calls/call_peers.h"
#include "tests/support/devserver_process.h"
#include "tests/support/signed_in_client.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <iostream>

using namespace tarn;
using namespace tarn::ai;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

class ScreenedCallOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
    proxy = std::make_unique<tarn::test::RelayProxy>(rtpengine.ngPort());
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    line = std::make_unique<tarn::test::Line>(*proxy, QStringLiteral("1001"), 440);
    ASSERT_TRUE(line->start()) << proxy->log().right(4000).toStdString();
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    api = std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server), server.baseUrl());
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        core::apiClientProvider.overrideWithValue(api), core::eventHubProvider.overrideWithValue(nullptr),
        screeningHostProvider.overrideWithValue(host())});
    sub = container->listen(screeningSessionsProvider, [](const ScreeningMap&) {});
    // Which calls were answered with an audio session (the call ends soon after).
    QObject::connect(&line->engine, &call::WebRtcSipEngine::callUpdated, [this](const call::CallInfo& info) {
      states.append(types::toText(info.state) + (line->engine.mediaSession(info.id) ? "+media" : ""));
      // SIPp's own media never flows, so an answered call stays connecting: its audio session is
      // what the answer set up.
      if ((info.state == call::CallState::connecting || info.state == call::CallState::active) &&
          line->engine.mediaSession(info.id))
        active.insert(info.id);
    });
    server.control("POST", "assistant/screening", {{"session_id", kId}});
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy->log().right(6000).toStdString() << std::endl;
    sub.cancel();
    container.reset();
    line.reset();
    proxy.reset();
  }
  // The engine's calls as the phone state lists them, and its answer.
  ScreeningHost host() {
    ScreeningHost h;
    h.listenCalls = [this](std::function<void(const QList<call::CallInfo>&)> changed) {
      const QMetaObject::Connection c =
          QObject::connect(&line->engine, &call::WebRtcSipEngine::callUpdated, [this, changed](const call::CallInfo&) {
            QList<call::CallInfo> calls;
            for (const QString& id : line->order) calls.append(*line->info(id));
            changed(calls);
          });
      return platform::Subscription([c] { QObject::disconnect(c); });
    };
    h.answer = [this](QString callId) -> QCoro::Task<void> {
      ++answers;
      QCoro::Task<void> answering = line->engine.answer(callId, false);
      co_await std::move(answering);
    };
    h.ownLine = [](const QString&) { return true; };
    h.inForeground = [] { return false; };
    h.openRoute = [](const QString&) {};
    return h;
  }
  ScreeningSessions& store() { return container->readNotifier(screeningSessionsProvider); }

  tarn::test::RtpEngineProcess rtpengine;
  std::unique_ptr<tarn::test::RelayProxy> proxy;
  std::unique_ptr<tarn::test::Line> line;
  tarn::test::DevServerProcess server;
  std::shared_ptr<core::ApiClient> api;
  std::unique_ptr<platform::ProviderContainer> container;
  platform::Subscription sub;
  int answers = 0;
  QSet<QString> active;
  QStringList states;
};

}  // namespace

TEST_F(ScreenedCallOnKamailio, ATakenScreeningsCallIsAnsweredOnceWithAudio) {
  ASSERT_EQ(runTask(store().sendCommand(kId, "take")), ScreeningCommandOutcome::done);
  ASSERT_TRUE(store().claimed(kId));
  tarn::test::SippProcess sipp(QStringLiteral("uac_screened.xml"), tarn::test::freeUdpPort(),
                               QStringLiteral("127.0.0.1:%1").arg(proxy->udpPort()), QStringLiteral("1001"));
  ASSERT_TRUE(sipp.started());
  const QString id = line->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << sipp.log().toStdString();
  EXPECT_EQ(line->info(id)->screenedId, kId);
  ASSERT_TRUE(waitUntil([&] { return active.contains(id); }, 15s)) << states.join(" ").toStdString();
  EXPECT_TRUE(sipp.succeeded(30s)) << sipp.log().toStdString();
  EXPECT_EQ(line->endOf(id), call::CallEndReason::remoteHangup);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(line->info(id)->video);
  EXPECT_FALSE(store().claimed(kId));
}

TEST_F(ScreenedCallOnKamailio, WithoutAClaimTheCallRingsOn) {
  // A failed take leaves no claim.
  server.addFault({{"method", "POST"},
                   {"mode", "fail"},
                   {"status", 500},
                   {"path", "/api/v1/me/assistant/sessions/" + kId + "/commands"}});
  ASSERT_EQ(runTask(store().sendCommand(kId, "take")), ScreeningCommandOutcome::failed);
  tarn::test::SippProcess sipp(QStringLiteral("uac_screened.xml"), tarn::test::freeUdpPort(),
                               QStringLiteral("127.0.0.1:%1").arg(proxy->udpPort()), QStringLiteral("1001"));
  ASSERT_TRUE(sipp.started());
  const QString id = line->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << sipp.log().toStdString();
  ASSERT_TRUE(line->reaches(id, call::CallState::incoming));
  // The store decides on the update that made the call ring, which the line has seen; what it
  // would have deferred has run once the loop is idle.
  tarn::test::drainEvents();
  EXPECT_EQ(line->info(id)->state, call::CallState::incoming);
  EXPECT_EQ(answers, 0);
  runTask(line->engine.answer(id, false), 15s);  // lets SIPp end its call
  EXPECT_TRUE(sipp.succeeded(30s)) << sipp.log().toStdString();
  EXPECT_EQ(answers, 0);
}
