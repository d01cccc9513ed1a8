// Three accounts' lines in one multi-line engine (1001 the primary, 1002 and 1003 extra lines)
// register with a real Kamailio over secure WebSocket beside two far ends (2001, 2002), and
// place and take calls with real media. The proxy presents a call's chosen caller ID as the
// callee's From, as a PBX does.
#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/state/provider.h"
#include "tests/call/lines/line_peers.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

class AccountLinesOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    QObject::connect(&lines, &MultiLineSipEngine::callUpdated, [this](const CallInfo& info) { seen.add(info); });
    QObject::connect(&lines, &MultiLineSipEngine::lineRegistrationChanged,
                     [this](const QString& id, const RegistrationStatus& status) { lineStatus[id] = status; });
    lines.setPrimaryAccountId(QStringLiteral("acct-1"));
    runTask(lines.start(accountOf(proxy, QStringLiteral("1001"))), 15s);
    runTask(lines.addLine(QStringLiteral("acct-2"), lines.makeLine(), accountOf(proxy, QStringLiteral("1002"))), 15s);
    runTask(lines.addLine(QStringLiteral("acct-3"), lines.makeLine(), accountOf(proxy, QStringLiteral("1003"))), 15s);
    ASSERT_TRUE(far1.start()) << proxy.log().right(4000).toStdString();
    ASSERT_TRUE(far2.start()) << proxy.log().right(4000).toStdString();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy.log().right(6000).toStdString() << std::endl;
    runTask(lines.stopAll(), 10s);
  }
  bool allRegistered() const {
    return waitUntil(
        [&] {
          return lines.registration().state == RegistrationState::registered &&
                 lineStatus.value(QStringLiteral("acct-2")).state == RegistrationState::registered &&
                 lineStatus.value(QStringLiteral("acct-3")).state == RegistrationState::registered;
        },
        10s);
  }
  bool hears(WebRtcSipEngine& engine, const QString& id, double hz) {
    auto* session = engine.mediaSession(id);
    return session && tarn::test::hears(*session, hz);
  }

  WssProxy proxy{QStringLiteral("SHA-256"), QStringLiteral(TARN_SOURCE_DIR "/tests/call/lines/kamailio_lines.cfg.in")};
  MediaSessionFactory media{nullptr, tarn::test::toneSource(kToneLines)};
  MultiLineSipEngine lines{media};
  FarEnd far1{proxy, QStringLiteral("2001")};
  FarEnd far2{proxy, QStringLiteral("2002")};
  Seen seen;
  QHash<QString, RegistrationStatus> lineStatus;
};

TEST_F(AccountLinesOnKamailio, ThreeLinesRegisterAtOnceAndAnExistingLineIsRefused) {
  ASSERT_TRUE(allRegistered()) << proxy.log().right(4000).toStdString();
  EXPECT_EQ(lines.lineIds(), (QStringList{QStringLiteral("acct-2"), QStringLiteral("acct-3")}));
  try {
    runTask(lines.addLine(QStringLiteral("acct-2"), lines.makeLine(), accountOf(proxy, QStringLiteral("1002"))), 5s);
    ADD_FAILURE() << "a second line for one account";
  } catch (const LineStateError& e) {
    EXPECT_STREQ(e.what(), "line acct-2 exists");
  }
  // Each line is reachable on its own number.
  for (const QString& user : {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}) {
    SCOPED_TRACE(user.toStdString());
    const qsizetype before = seen.order.size();
    const QString id = runTask(far1.engine.call(user), 15s);
    ASSERT_TRUE(waitUntil([&] { return seen.order.size() > before; }, 10s));
    ASSERT_TRUE(seen.reaches(id, CallState::incoming));
    const std::optional<QString> expectedLine =
        user == u"1001" ? std::nullopt : std::optional<QString>(user == u"1002" ? u"acct-2"_qs : u"acct-3"_qs);
    EXPECT_EQ(seen.latest[id].lineId, expectedLine);
    EXPECT_EQ(lines.lineOf(id), expectedLine.value_or(QStringLiteral("acct-1")));
    runTask(lines.engineFor(id).reject(id, false), 10s);
    EXPECT_TRUE(far1.seen.reaches(id, CallState::ended));
  }
  // A removed line unregisters and leaves the others as they were.
  runTask(lines.removeLine(QStringLiteral("acct-3")), 10s);
  EXPECT_EQ(lines.lineIds(), QStringList{QStringLiteral("acct-2")});
  EXPECT_EQ(lines.registration().state, RegistrationState::registered);
}

TEST_F(AccountLinesOnKamailio, ACallOnTheSecondLineWhileTheFirstRings) {
  ASSERT_TRUE(allRegistered());
  const QString ringing = runTask(far1.engine.call(QStringLiteral("1001")), 15s);
  ASSERT_TRUE(seen.reaches(ringing, CallState::incoming));

  const QString placed = runTask(lines.callOn(QStringLiteral("acct-2"), QStringLiteral("2002")), 15s);
  ASSERT_TRUE(far2.seen.reaches(placed, CallState::incoming));
  EXPECT_EQ(far2.seen.latest[placed].remoteNumber, QStringLiteral("1002"));  // it left from line 2
  runTask(far2.engine.answer(placed), 15s);
  ASSERT_TRUE(seen.reaches(placed, CallState::active, 15s));
  EXPECT_EQ(seen.latest[placed].lineId, QStringLiteral("acct-2"));
  EXPECT_TRUE(lines.isOnExtraLine(placed));
  EXPECT_TRUE(hears(lines.engineFor(placed), placed, kToneFar));
  EXPECT_TRUE(hears(far2.engine, placed, kToneLines));
  // Line 1 still rings, untouched by the call beside it.
  EXPECT_EQ(seen.latest[ringing].state, CallState::incoming);
  EXPECT_EQ(lines.currentCalls().size(), 2);

  // Taking the ringing call on line 1 leaves line 2's call up.
  runTask(lines.engineFor(placed).setHold(placed, true), 15s);
  runTask(lines.engineFor(ringing).answer(ringing), 15s);
  ASSERT_TRUE(seen.reaches(ringing, CallState::active, 15s));
  EXPECT_TRUE(hears(lines.engineFor(ringing), ringing, kToneFar));
  EXPECT_EQ(seen.latest[placed].state, CallState::held);

  runTask(lines.engineFor(ringing).hangUp(ringing), 10s);
  runTask(lines.engineFor(placed).hangUp(placed), 10s);
  EXPECT_TRUE(far1.seen.reaches(ringing, CallState::ended));
  EXPECT_TRUE(far2.seen.reaches(placed, CallState::ended));
  EXPECT_TRUE(waitUntil([&] { return lines.currentCalls().isEmpty(); }, 5s));
  EXPECT_FALSE(lines.isOnExtraLine(placed));
}

TEST_F(AccountLinesOnKamailio, TheCallerIdChosenForEachCallIsTheFarEndsFrom) {
  ASSERT_TRUE(allRegistered());
  struct Case {
    const char* name;
    std::optional<QString> callerId;
    bool withheld;
    QString from;  // the number the callee sees
  };
  const Case cases[] = {
      {"chosen number", QStringLiteral("+15550001111"), false, QStringLiteral("+15550001111")},
      {"another number", QStringLiteral("+15550002222"), false, QStringLiteral("+15550002222")},
      {"the line's own", std::nullopt, false, QStringLiteral("1003")},
      {"withheld", std::nullopt, true, QStringLiteral("anonymous")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id =
        runTask(lines.callOn(QStringLiteral("acct-3"), QStringLiteral("2001"), c.callerId, false, c.withheld), 15s);
    ASSERT_TRUE(far1.seen.reaches(id, CallState::incoming)) << proxy.log().right(3000).toStdString();
    EXPECT_EQ(far1.seen.latest[id].remoteNumber, c.from);
    // The dialog still works both ways with the rewritten From: answer, then hang up from the far end.
    runTask(far1.engine.answer(id), 15s);
    ASSERT_TRUE(seen.reaches(id, CallState::active, 15s));
    runTask(far1.engine.hangUp(id), 10s);
    EXPECT_TRUE(seen.reaches(id, CallState::ended));
    EXPECT_EQ(seen.latest[id].endReason, CallEndReason::remoteHangup);
  }
}

TEST_F(AccountLinesOnKamailio, ThePhoneTakesAnotherAccountsCallWhileItsOwnLineIsNotReady) {
  PhoneController::Parts parts;
  parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(kToneLines));
  parts.listenToSignIn = false;
  const tarn::platform::NotifierProvider<PhoneController> provider(
      QStringLiteral("testPhone"), [parts] { return std::make_unique<PhoneController>(parts); });
  tarn::platform::ProviderContainer container;
  PhoneController& phone = container.readNotifier(provider);
  MultiLineSipEngine& engine = phone.attachEngine();
  runTask(engine.addLine(QStringLiteral("acct-9"), engine.makeLine(), accountOf(proxy, QStringLiteral("1009"))), 15s);
  ASSERT_TRUE(waitUntil(
      [&] {
        return engine.line(QStringLiteral("acct-9"))->registration().status().state == RegistrationState::registered;
      },
      10s));

  const QString id = runTask(far1.engine.call(QStringLiteral("1009")), 15s);
  const auto phoneCall = [&]() -> std::optional<CallInfo> {
    for (const CallInfo& c : phone.state().calls)
      if (c.id == id) return c;
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return phoneCall() && phoneCall()->state == CallState::incoming; }, 10s));
  EXPECT_EQ(phoneCall()->lineId, QStringLiteral("acct-9"));
  EXPECT_EQ(phone.state().phase, PhoneSetup::idle);  // the active account's own line never started

  // The other account's call is answered and held without the ready check...
  runTask(phone.actions().answer(id), 15s);
  EXPECT_FALSE(phone.state().error.has_value());
  // Held at once, while its media may still be connecting: the hold is not lost.
  runTask(phone.actions().setHold(id, true), 15s);
  EXPECT_FALSE(phone.state().error.has_value());
  EXPECT_TRUE(waitUntil([&] { return phoneCall() && phoneCall()->state == CallState::held; }, 10s));
  ASSERT_TRUE(far1.seen.reaches(id, CallState::active, 15s));
  EXPECT_TRUE(waitUntil([&] { return far1.seen.latest.value(id).remoteHeld; }, 10s));
  // Once its media has connected (what could have undone the hold) the call is still held.
  const auto mediaConnected = [&] {
    WebRtcMediaSession* media = engine.line(QStringLiteral("acct-9"))->mediaSession(id);
    return media && media->peerConnection() &&
           media->peerConnection()->connectionState() == tarn::platform::media::PeerConnectionState::connected;
  };
  ASSERT_TRUE(waitUntil(mediaConnected, 15s));
  EXPECT_EQ(phoneCall()->state, CallState::held);
  EXPECT_FALSE(phoneCall()->holdPending.has_value());
  // ...while a call of our own still needs a ready line.
  runTask(phone.actions().dial(QStringLiteral("2002")), 10s);
  EXPECT_EQ(phone.state().error, PhoneActionError::notReady);
  // Stopping the phone leaves the other account's call listed and up.
  runTask(phone.stop(), 10s);
  EXPECT_TRUE(phoneCall().has_value());
  runTask(phone.actions().hangUp(id), 10s);
  EXPECT_TRUE(far1.seen.reaches(id, CallState::ended));
  runTask(engine.stopAll(), 10s);
}

}  // namespace
