// A call back from a row of the calls list reaches a real Kamailio: the history comes from the
// stand-in server (a missed call from extension 2001), the row's call goes through the recents'
// call placer to an engine registered as 1001 over secure WebSocket, and 2001 rings, answers
// with real media and hangs up; then the call detail's video call rings 2001 with a video offer.
#include "app/call/phone/call_placer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/history/recents_providers.h"
#include "app/recents/calls_hub_state.h"
#include "tests/call/lines/line_peers.h"
#include "tests/support/devserver_process.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMap>

#include <gtest/gtest.h>

#include <iostream>

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

// The recents' placer over one registered engine (the phone controller's own placer is shown
// against a loopback registrar in the phone's tests).
class EnginePlacer : public tarn::recents::CallPlacer {
 public:
  explicit EnginePlacer(WebRtcSipEngine& engine) : engine_(engine) {}
  bool ready() const override { return true; }
  QStringList callIds() const override { return ids_; }
  bool hasActionError() const override { return false; }
  QCoro::Task<void> dial(QString number, bool video) override {
    QCoro::Task<QString> calling = engine_.call(std::move(number), std::nullopt, video);
    ids_.append(co_await std::move(calling));
  }
  QCoro::Task<void> hangUp(QString id) override {
    QCoro::Task<void> ending = engine_.hangUp(id);
    co_await std::move(ending);
  }
  QStringList dialled() const { return ids_; }

 private:
  WebRtcSipEngine& engine_;
  QStringList ids_;
};

QJsonObject missedFrom(const QString& caller) {
  return QJsonObject{{"id", "cdr-peer-1"},
                     {"answered_by", ""},
                     {"callee", "201"},
                     {"callee_e164", ""},
                     {"caller", caller},
                     {"caller_e164", ""},
                     {"caller_name", "Desk"},
                     {"did", ""},
                     {"direction", "inbound"},
                     {"disposition", "no_answer"},
                     {"hangup_by", "caller"},
                     {"hangup_reason", "normal"},
                     {"hold_ms", 0},
                     {"leg_count", 1},
                     {"one_way_audio", false},
                     {"queue_wait_ms", 0},
                     {"ring_ms", 9000},
                     {"sip_final_code", 487},
                     {"start_time", "2026-12-01T10:00:00Z"},
                     {"tags", QJsonArray()},
                     {"talk_ms", 0}};
}

TEST(HistoryCallOnKamailio, ARowsCallBackAndTheDetailsVideoCallRingTheFarEnd) {
  WssProxy proxy{QStringLiteral("SHA-256"), QStringLiteral(TARN_SOURCE_DIR "/tests/call/lines/kamailio_lines.cfg.in")};
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  MediaSessionFactory media{nullptr, tarn::test::toneSource(kToneLines)};
  WebRtcSipEngine mine{media};
  runTask(mine.start(accountOf(proxy, QStringLiteral("1001"))), 15s);
  ASSERT_TRUE(waitUntil([&] { return mine.registration().status().state == RegistrationState::registered; }, 10s))
      << proxy.log().right(4000).toStdString();
  FarEnd far{proxy, QStringLiteral("2001")};
  ASSERT_TRUE(far.start()) << proxy.log().right(4000).toStdString();

  tarn::test::DevServerProcess server;
  server.setState(QJsonObject{{"calls.records", QJsonArray{missedFrom(QStringLiteral("2001"))}}});
  auto keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  tarn::core::AccountServices services{store};
  services.setServerBaseUrl(server.baseUrl());
  services.setActiveAccountId(QStringLiteral("a1"));
  services.setAccountList(
      tarn::core::AccountList{{tarn::core::SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}},
                              QStringLiteral("a1"),
                              QStringLiteral("a1")});
  auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
  tarn::platform::ProviderContainer container{{tarn::core::accountServicesProvider.overrideWithValue(&services)}};
  auto placer = std::make_shared<EnginePlacer>(mine);
  container.readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);

  tarn::recents::CallsHubState hub;
  hub.setContainer(&container);
  hub.start();
  ASSERT_TRUE(waitUntil([&] { return hub.count() == 1; }, 10s));
  const QString row = hub.firstRowKey();
  EXPECT_EQ(row, QStringLiteral("call:cdr-peer-1"));
  // The row's call back, then the detail's video call (the same placer, asked for video).
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video call" : "call back");
    const qsizetype before = far.seen.order.size();
    ASSERT_TRUE(hub.dialing()->callBack(row, video));
    const QString atFar = far.seen.waitForCall(before + 1);
    ASSERT_FALSE(atFar.isEmpty()) << proxy.log().right(4000).toStdString();
    ASSERT_TRUE(far.seen.reaches(atFar, CallState::incoming));
    EXPECT_TRUE(far.seen.latest[atFar].remoteNumber.contains(QStringLiteral("1001")))
        << far.seen.latest[atFar].remoteNumber.toStdString();
    EXPECT_EQ(far.seen.latest[atFar].remoteVideo, video);
    runTask(far.engine.answer(atFar), 15s);
    ASSERT_TRUE(far.seen.reaches(atFar, CallState::active, 15s));
    ASSERT_EQ(placer->dialled().size(), before + 1);
    EXPECT_TRUE(hub.dialing()->dialError().isEmpty());
    runTask(far.engine.hangUp(atFar), 10s);
    EXPECT_TRUE(far.seen.reaches(atFar, CallState::ended));
  }
  runTask(mine.dispose(), 10s);
  if (::testing::Test::HasFailure()) std::cerr << proxy.log().right(6000).toStdString() << std::endl;
}

}  // namespace
