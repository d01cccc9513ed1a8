// The call features controller over real calls: three far ends call the primary line of a
// multi-line engine on Kamailio, and merging them runs the conference and the add through the
// stand-in server (refused first by an injected fault), then holds and resumes the calls on the
// SIP side; the host hanging up ends the other members. People added to a call are dialled in
// turn: who answers is merged in, who declines is named in the notice. Another call started while
// calls run holds the active one first, a parked call is picked up by its orbit's code, and a
// running call is looked up by its SIP Call-ID and pulled to another device.
#include "app/auth/auth_controller.h"
#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/public/call_handover.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "tests/call/lines/line_peers.h"
#include "tests/support/devserver_process.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <iostream>

using namespace tarn::call;
using namespace tarn::call::test;
using namespace tarn::core;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;

namespace {

constexpr double kToneC = 660;

class ConferenceOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    AuthController::Hooks hooks;
    hooks.unregisterSipDevice = [this](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
    auth = std::make_unique<AuthController>(services, std::move(hooks));
    runTask(auth->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    auto local = std::make_shared<LocalCallFeatures>([this] { return &lines; }, nullptr);
    service = std::make_shared<ServerCallFeatures>(local, container.read(apiClientProvider), nullptr);

    QObject::connect(&lines, &MultiLineSipEngine::callUpdated, [this](const CallInfo& info) {
      seen.add(info);
      if (info.state == CallState::ended) lastEnded = info;
    });
    lines.setPrimaryAccountId(QStringLiteral("acct-1"));
    runTask(lines.start(accountOf(proxy, QStringLiteral("1001"))), 15s);
    ASSERT_TRUE(waitUntil([&] { return lines.registration().state == RegistrationState::registered; }, 10s));
    for (FarEnd* far : {&far1, &far2, &far3}) ASSERT_TRUE(far->start()) << proxy.log().right(3000).toStdString();

    CallFeaturesController::Parts parts;
    parts.calls = [this] { return lines.currentCalls(); };
    parts.setHold = [this](QString id, bool hold) { return lines.engineFor(id).setHold(id, hold); };
    parts.hangUp = [this](QString id) { return lines.engineFor(id).hangUp(id); };
    parts.answer = [this](QString id) { return lines.engineFor(id).answer(id); };
    parts.dial = [this](QString number) -> QCoro::Task<void> {
      auto calling = lines.callOn(QStringLiteral("acct-1"), std::move(number));
      co_await std::move(calling);
    };
    parts.service = [this]() -> std::shared_ptr<CallFeaturesService> { return service; };
    parts.activeAccountId = [] { return QStringLiteral("acct-1"); };
    parts.activeHasServerFeatures = [] { return true; };
    parts.linesWithServerFeatures = [] { return QSet<QString>{}; };
    parts.participants = participants;
    parts.lastEnded = [this] { return lastEnded; };
    // Orbit 3 is picked up by dialling "2" "00" "3", which reaches far end 2003.
    parts.parkPlan = []() -> QCoro::Task<ParkDialPlan> {
      co_return ParkDialPlan{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("00"), 10};
    };
    provider = std::make_unique<tarn::platform::NotifierProvider<CallFeaturesController>>(
        QStringLiteral("testFeatures"), [parts] { return std::make_unique<CallFeaturesController>(parts); });
    (void)container.read(*provider);
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy.log().right(5000).toStdString() << std::endl;
    runTask(lines.stopAll(), 10s);
  }
  CallFeaturesController& features() { return container.readNotifier(*provider); }
  // The controller follows the call list as the app's does: a turn after each change.
  void followCalls() {
    QObject::connect(
        &lines, &MultiLineSipEngine::callUpdated, &follower,
        [this](const CallInfo&) { features().onCalls(lines.currentCalls(), lastEnded); }, Qt::QueuedConnection);
  }
  CallFeaturesState state() { return container.read(*provider); }
  CallState stateOf(const QString& id) { return seen.latest.value(id).state; }

  // A far end calls the primary line, which answers; the server learns the call's id.
  QString answeredCallFrom(FarEnd& far, const QString& serverId) {
    const QString id = runTask(far.engine.call(QStringLiteral("1001")), 15s);
    if (!seen.reaches(id, CallState::incoming)) return {};
    runTask(lines.engineFor(id).answer(id), 15s);
    if (!seen.reaches(id, CallState::active, 15s)) return {};
    server.control("POST", QStringLiteral("calls/live"), {{"sip_call_id", id}, {"call_id", serverId}});
    return id;
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  std::unique_ptr<AuthController> auth;
  std::shared_ptr<ServerCallFeatures> service;
  WssProxy proxy{QStringLiteral("SHA-256")};
  MediaSessionFactory media{nullptr, tarn::test::toneSource(kToneLines)};
  MultiLineSipEngine lines{media};
  FarEnd far1{proxy, QStringLiteral("2001")};
  FarEnd far2{proxy, QStringLiteral("2002")};
  FarEnd far3{proxy, QStringLiteral("2003"), kToneC};
  Seen seen;
  std::unique_ptr<tarn::platform::NotifierProvider<CallFeaturesController>> provider;
  std::shared_ptr<ParticipantCalls> participants = std::make_shared<ParticipantCalls>();
  QObject follower;
  std::optional<CallInfo> lastEnded;
};

TEST_F(ConferenceOnKamailio, MergingThreeCallsJoinsThemOnTheServerAndLeavesTheHostInFront) {
  const QString a = answeredCallFrom(far1, QStringLiteral("srv-1"));
  ASSERT_FALSE(a.isEmpty());
  runTask(lines.engineFor(a).setHold(a, true), 15s);
  const QString b = answeredCallFrom(far2, QStringLiteral("srv-2"));
  ASSERT_FALSE(b.isEmpty());
  runTask(lines.engineFor(b).setHold(b, true), 15s);
  const QString c = answeredCallFrom(far3, QStringLiteral("srv-3"));
  ASSERT_FALSE(c.isEmpty());
  ASSERT_EQ(stateOf(a), CallState::held);
  ASSERT_EQ(stateOf(c), CallState::active);

  // The server refuses the merge once: a notice, and no call changes its state.
  server.addFault({{"method", "POST"}, {"path", "/api/v1/calls/srv-1/conference"}, {"mode", "fail"}, {"status", 503}});
  runTask(features().mergeCalls(), 20s);
  EXPECT_EQ(state().notice, InCallNotice::unsupported);
  EXPECT_TRUE(state().conferenceCallIds.isEmpty());
  EXPECT_EQ(stateOf(a), CallState::held);
  EXPECT_EQ(stateOf(c), CallState::active);

  // Merged: the first two form the conference, the third is added to it with the host's id;
  // the host is resumed and in front, the other active member goes on hold.
  runTask(features().mergeCalls(), 30s);
  EXPECT_FALSE(state().notice.has_value());
  EXPECT_EQ(state().conferenceCallIds, (QList<QString>{a, b, c}));
  EXPECT_EQ(state().focusCallId, a);
  const QJsonObject conferences = server.state().value("calls.conferences").toObject();
  ASSERT_EQ(conferences.size(), 1);
  EXPECT_EQ(conferences.begin().value().toArray(), (QJsonArray{"srv-1", "srv-2", "srv-3"}));
  EXPECT_TRUE(seen.reaches(a, CallState::active));
  EXPECT_TRUE(seen.reaches(c, CallState::held));
  EXPECT_TRUE(waitUntil([&] { return far3.seen.latest.value(c).remoteHeld; }, 5s));
  EXPECT_TRUE(waitUntil([&] { return !far1.seen.latest.value(a).remoteHeld; }, 5s));
  auto* session = far1.engine.mediaSession(a);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(tarn::test::hears(*session, kToneLines));

  // The host hung up here ends the other members too.
  runTask(lines.engineFor(a).hangUp(a), 10s);
  ASSERT_TRUE(seen.reaches(a, CallState::ended));
  features().onCalls(lines.currentCalls(), seen.latest.value(a));
  EXPECT_TRUE(far2.seen.reaches(b, CallState::ended));
  EXPECT_TRUE(far3.seen.reaches(c, CallState::ended));
  EXPECT_TRUE(waitUntil([&] { return lines.currentCalls().isEmpty(); }, 10s));
  features().onCalls({}, seen.latest.value(c));
  EXPECT_EQ(state(), CallFeaturesState{});
}

TEST_F(ConferenceOnKamailio, PeopleAddedToACallAreDialledInTurnWhoAnswersIsMergedAndWhoDeclinesIsNamed) {
  followCalls();
  const QString a = answeredCallFrom(far1, QStringLiteral("srv-1"));
  ASSERT_FALSE(a.isEmpty());

  runTask(
      features().addParticipants({{QStringLiteral("Bo"), QStringLiteral("2002")}, {QString(), QStringLiteral("2003")}}),
      20s);
  // The call in progress waits on hold while the first person is dialled.
  ASSERT_TRUE(seen.reaches(a, CallState::held, 15s));
  const QString b = far2.seen.waitForCall();
  ASSERT_FALSE(b.isEmpty());
  ASSERT_TRUE(far2.seen.reaches(b, CallState::incoming));
  EXPECT_TRUE(participants->participantCallIds.contains(b));
  EXPECT_TRUE(participants->claims(seen.latest.value(b)));
  EXPECT_FALSE(participants->claims(seen.latest.value(a)));
  // No one else is dialled while the first one rings.
  EXPECT_TRUE(far3.seen.order.isEmpty());
  server.control("POST", QStringLiteral("calls/live"), {{"sip_call_id", b}, {"call_id", "srv-2"}});
  runTask(far2.engine.answer(b), 15s);

  // Answered: merged on the server, the call that waited is resumed in front, the new one held.
  ASSERT_TRUE(waitUntil([&] { return state().conferenceCallIds == (QList<QString>{a, b}); }, 30s));
  EXPECT_TRUE(seen.reaches(a, CallState::active, 15s));
  EXPECT_TRUE(seen.reaches(b, CallState::held, 15s));
  const QJsonObject conferences = server.state().value("calls.conferences").toObject();
  ASSERT_EQ(conferences.size(), 1);
  EXPECT_EQ(conferences.begin().value().toArray(), (QJsonArray{"srv-1", "srv-2"}));

  // Then the second, named by the number; the conference stays up while it rings.
  const QString c = far3.seen.waitForCall();
  ASSERT_FALSE(c.isEmpty());
  ASSERT_TRUE(far3.seen.reaches(c, CallState::incoming));
  EXPECT_EQ(seen.latest.value(a).state, CallState::active);
  runTask(far3.engine.reject(c, true), 10s);
  ASSERT_TRUE(seen.reaches(c, CallState::ended));
  ASSERT_TRUE(waitUntil([&] { return state().notice.has_value(); }, 10s));
  EXPECT_EQ(state().notice, InCallNotice::participantMissed);
  EXPECT_EQ(state().noticeDetail, QStringLiteral("2003"));
  EXPECT_EQ(state().addFailure, AddFailure::declined);
  EXPECT_TRUE(participants->claims(seen.latest.value(c)));
  EXPECT_EQ(state().conferenceCallIds, (QList<QString>{a, b}));
  EXPECT_TRUE(waitUntil([&] { return state().focusCallId == a; }, 10s));
  EXPECT_EQ(seen.latest.value(a).state, CallState::active);
  // The calls put aside for the add are let go once the host is seen back.
  EXPECT_TRUE(waitUntil([&] { return participants->heldForAdd.isEmpty(); }, 10s));
  auto* session = far1.engine.mediaSession(a);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(tarn::test::hears(*session, kToneLines));
}

}  // namespace

namespace {

TEST_F(ConferenceOnKamailio, AnotherCallHoldsTheActiveCallFirstAndAParkedCallIsPickedUpByItsCode) {
  // One call held, one active.
  const QString a = answeredCallFrom(far1, QStringLiteral("srv-1"));
  ASSERT_FALSE(a.isEmpty());
  runTask(lines.engineFor(a).setHold(a, true), 15s);
  const QString b = answeredCallFrom(far2, QStringLiteral("srv-2"));
  ASSERT_FALSE(b.isEmpty());
  ASSERT_EQ(stateOf(a), CallState::held);

  // The active one goes on hold before the number rings; the held one stays held.
  runTask(features().startAnotherCall(QStringLiteral("2003")), 20s);
  EXPECT_EQ(stateOf(b), CallState::held);
  EXPECT_EQ(stateOf(a), CallState::held);
  EXPECT_TRUE(waitUntil([&] { return far2.seen.latest.value(b).remoteHeld; }, 5s));
  const QString c = far3.seen.waitForCall();
  ASSERT_FALSE(c.isEmpty());
  ASSERT_TRUE(far3.seen.reaches(c, CallState::incoming));
  EXPECT_FALSE(state().notice.has_value());
  runTask(far3.engine.reject(c, true), 10s);
  ASSERT_TRUE(seen.reaches(c, CallState::ended));

  // The pick-up of orbit 3 dials the plan's code through the same path.
  runTask(lines.engineFor(a).setHold(a, false), 15s);
  ASSERT_TRUE(seen.reaches(a, CallState::active));
  runTask(features().unparkOrbit(3), 20s);
  EXPECT_TRUE(seen.reaches(a, CallState::held, 15s));
  const QString d = far3.seen.waitForCall(2);
  ASSERT_FALSE(d.isEmpty());
  ASSERT_TRUE(far3.seen.reaches(d, CallState::incoming));
  EXPECT_TRUE(far3.seen.latest.value(d).remoteNumber.contains(QStringLiteral("1001")));
  runTask(far3.engine.hangUp(d), 10s);
}

// An attended transfer as the transfer sheet runs it: the line calls 2001 and holds it, calls
// 2002, and transfers the first call to the second. 2001 follows the REFER through Kamailio with
// a call that replaces ours at 2002 (RFC 3891), both hear each other's tone, and both of the
// line's calls end. The same call picked twice sends nothing and both calls go on.
TEST_F(ConferenceOnKamailio, AnAttendedTransferLeavesTheTwoFarEndsTalkingAndEndsBothCalls) {
  FarEnd& b = far1;
  FarEnd& c = far3;  // its own tone
  const QString toB = runTask(lines.callOn(QStringLiteral("acct-1"), QStringLiteral("2001")), 15s);
  const QString atB = b.seen.waitForCall();
  ASSERT_TRUE(b.seen.reaches(atB, CallState::incoming)) << "2001 never rang";
  runTask(b.engine.answer(atB), 15s);
  ASSERT_TRUE(seen.reaches(toB, CallState::active, 15s));
  runTask(lines.engineFor(toB).setHold(toB, true), 15s);
  const QString toC = runTask(lines.callOn(QStringLiteral("acct-1"), QStringLiteral("2003")), 15s);
  const QString atC = c.seen.waitForCall();
  ASSERT_TRUE(c.seen.reaches(atC, CallState::incoming)) << "2003 never rang";
  runTask(c.engine.answer(atC), 15s);
  ASSERT_TRUE(seen.reaches(toC, CallState::active, 15s));

  runTask(features().attendedTransfer(toB, toB), 20s);
  EXPECT_EQ(state().notice, InCallNotice::featureFailed);
  EXPECT_TRUE(state().noticeDetail.value_or(QString()).contains(QStringLiteral("no call to join")));
  EXPECT_EQ(stateOf(toB), CallState::held);
  EXPECT_EQ(stateOf(toC), CallState::active);

  runTask(features().attendedTransfer(toB, toC), 20s);
  EXPECT_NE(state().notice, InCallNotice::featureFailed) << state().noticeDetail.value_or(QString()).toStdString();
  EXPECT_TRUE(seen.reaches(toB, CallState::ended, 15s));
  EXPECT_TRUE(seen.reaches(toC, CallState::ended, 15s));
  EXPECT_TRUE(b.seen.reaches(atB, CallState::ended, 15s));
  EXPECT_TRUE(c.seen.reaches(atC, CallState::ended, 15s));
  // The new call between them: placed by 2001, taken by 2003 in place of ours.
  const QString bc = b.seen.waitForCall(2);
  const QString cb = c.seen.waitForCall(2);
  ASSERT_FALSE(bc.isEmpty());
  ASSERT_EQ(cb, bc);
  ASSERT_TRUE(b.seen.reaches(bc, CallState::active, 15s));
  ASSERT_TRUE(c.seen.reaches(cb, CallState::active, 15s));
  auto* atBSide = b.engine.mediaSession(bc);
  auto* atCSide = c.engine.mediaSession(cb);
  ASSERT_NE(atBSide, nullptr);
  ASSERT_NE(atCSide, nullptr);
  EXPECT_TRUE(tarn::test::hears(*atBSide, kToneC)) << "2001 does not hear 2003";
  EXPECT_TRUE(tarn::test::hears(*atCSide, kToneFar)) << "2003 does not hear 2001";
  EXPECT_TRUE(waitUntil([&] { return lines.currentCalls().isEmpty(); }, 10s));
  runTask(b.engine.hangUp(bc), 10s);
  EXPECT_TRUE(c.seen.reaches(cb, CallState::ended, 10s));
}

TEST_F(ConferenceOnKamailio, ARunningCallIsLookedUpByItsCallIdAndPulledToAnotherDevice) {
  const QString a = answeredCallFrom(far1, QStringLiteral("srv-1"));
  ASSERT_FALSE(a.isEmpty());
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  const auto device = [](const char* id, const char* name) {
    MyDevice d;
    d.id = QString::fromUtf8(id);
    d.name = QString::fromUtf8(name);
    return d;
  };
  // The engine's own Call-ID is what the server knows the call by.
  EXPECT_EQ(runTask(moveCallTo(api, a, device("dev-desk", "Desk phone"))),
            (HandoverNote{QStringLiteral("app.handover.ringing"), QStringLiteral("Desk phone")}));
  EXPECT_EQ(server.state().value("calls.pulls").toArray(),
            (QJsonArray{QJsonObject{{"call_id", "srv-1"}, {"device_id", "dev-desk"}}}));
  // A device that is not the user's is named in the refusal; a Call-ID the server does not know
  // makes no pull.
  EXPECT_EQ(runTask(moveCallTo(api, a, device("dev-stranger", "Old phone"))),
            (HandoverNote{QStringLiteral("app.handover.unavailable"), QStringLiteral("Old phone")}));
  EXPECT_EQ(runTask(moveCallTo(api, a + QStringLiteral("-other"), device("dev-desk", "Desk phone"))).key,
            QStringLiteral("app.handover.failed"));
  EXPECT_EQ(server.state().value("calls.pulls").toArray().size(), 1);
  EXPECT_EQ(stateOf(a), CallState::active);  // the call itself runs on until the device takes it
}

}  // namespace
