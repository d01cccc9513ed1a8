// The phone controller on a real engine whose line registers with a loopback registrar: the
// start-up from the stored device, set-up failures in PhoneState, the guard of the call
// actions and their errors, the call list the engine's snapshots make, and stop. Also the
// state record, the deferred dial and the key tones.
#include "app/call/phone/phone_controller.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/call/phone/phone_call_placer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/history/recents_providers.h"
#include "app/desktop/calls/phone_wake.h"
#include "app/platform/async/fake_clock.h"
#include "tests/call/engine/engine_fixture.h"

using namespace tarn::call;
using namespace tarn::call::test;
using tarn::platform::ProviderContainer;

namespace {

// Runs the phone controller against a loopback SIP peer and checks what comes out in its state and
// on the wire. A fixture builds the controller inside a provider container, and a test stores a
// device, starts the line, then acts on it. An action is run to its end with runTask, but SIP
// answers come later, so their effects are awaited with waitUntil on freshly read state. The
// deferred dialer and the wake watcher need no peer: they run on a fake clock that moves when the
// test advances it.
CallInfo callOf(const char* id, CallState state) {
  CallInfo c;
  c.id = QString::fromLatin1(id);
  c.state = state;
  return c;
}

TEST(PhoneState, ClearFlagsWinAndUpdatedCallsMoveToTheEnd) {
  PhoneState s;
  PhoneStateChange set;
  set.lineProblem = LineProblem::unreachable;
  set.lineProblemDetail = QStringLiteral("timeout");
  set.setupFailure = SipSetupFailureKind::server;
  set.error = PhoneActionError::hold;
  s = s.copyWith(set);
  EXPECT_EQ(s.lineProblem, LineProblem::unreachable);
  // The change still carries every value of the first one, so it both sets and clears the same
  // fields, and the clear flags have to win. The detail text has no flag of its own here: clearing
  // the line problem takes it along. The attempt time, which is not cleared, is still applied by
  // the same change.
  PhoneStateChange clear = set;
  clear.lastAttemptAt = QDateTime::fromSecsSinceEpoch(1000);
  clear.clearLineProblem = clear.clearSetupFailure = clear.clearError = true;
  const PhoneState cleared = s.copyWith(clear);
  EXPECT_FALSE(cleared.lineProblem || cleared.lineProblemDetail || cleared.setupFailure || cleared.error);
  EXPECT_EQ(cleared.lastAttemptAt, QDateTime::fromSecsSinceEpoch(1000));

  PhoneState calls = PhoneState{}.withCall(callOf("a", CallState::ringing)).withCall(callOf("b", CallState::calling));
  // An update removes the old entry and appends the new one: a, b becomes b, a. The index checks
  // below depend on that order. Ending b then takes it out of the list, leaving a alone, and keeps
  // b as the last ended call.
  calls = calls.withCall(callOf("a", CallState::active));
  ASSERT_EQ(calls.calls.size(), 2);
  EXPECT_EQ(calls.calls[0].id, QStringLiteral("b"));
  EXPECT_EQ(calls.calls[1].state, CallState::active);
  calls = calls.withCall(callOf("b", CallState::ended));
  ASSERT_EQ(calls.calls.size(), 1);
  EXPECT_EQ(calls.lastEndedCall->id, QStringLiteral("b"));
}

TEST(PhoneController, EngineFailuresBecomeActionErrors) {
  using K = SipEngineErrorKind;
  using E = PhoneActionError;
  // An empty result means that the failure leaves no error for the user to see, which is how an
  // action on an unknown call stays quiet in the tests below.
  const std::pair<K, std::optional<E>> cases[] = {
      {K::microphoneUnavailable, E::microphone},
      {K::invalidTarget, E::invalidNumber},
      {K::cameraUnavailable, E::camera},
      {K::screenShareUnavailable, E::screenShare},
      {K::videoFailed, E::video},
      {K::unknownCall, std::nullopt},
      {K::invalidState, std::nullopt},
      {K::holdFailed, std::nullopt},
      {K::notStarted, std::nullopt},
  };
  for (const auto& [kind, error] : cases) EXPECT_EQ(PhoneCallActions::actionErrorFor(kind), error);
}

// A controller over a stored device whose WebSocket URL is the loopback registrar.
struct PhoneFixture {
  // The peer's handler and the set-up factory both capture this, so a fixture has to stay where it
  // was built. Members are initialised before this body runs, which is why the peer's URL is
  // already usable here.
  explicit PhoneFixture(std::shared_ptr<const CallerIdSource> callerId = nullptr) {
    peer.handler = [this](const SipMessage& m) {
      if (!m.isRequest()) return;
      if (m.method() == u"REGISTER") {
        // Grants the binding as asked by echoing the contact with the requested expiry, so a
        // REGISTER with 0 is confirmed as a removal. Both headers are read without a check: the
        // line has to send them in each REGISTER.
        const QString contact = *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires");
        peer.reply(replyTo(m, 200, QStringLiteral("OK"), contact));
      } else if (m.method() == u"INVITE") {
        // Read when the INVITE arrives, so a test can switch in mid-run between a far end that is
        // busy at once and one that keeps ringing. This handler answers no other methods, CANCEL
        // included.
        if (answerInvites)
          peer.reply(replyTo(m, 486, QStringLiteral("Busy Here")));
        else
          peer.reply(replyTo(m, 180, QStringLiteral("Ringing")));
      }
    };
    PhoneController::Parts parts;
    parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(440));
    // The tests call start() themselves, after they have decided whether a device is stored.
    parts.listenToSignIn = false;
    parts.callerId = std::move(callerId);
    tarn::core::SipDevOverrides overrides;
    overrides.webSocketUrl = peer.url();
    // Each call builds a new service over the fixture's store. Account and owner are the same as
    // in storeDevice(), so what that writes is what the set-up reads.
    parts.setupService = [this, overrides] {
      SipSetupService::Parts p;
      p.store = tarn::core::AccountStore::forAccount(&store, QStringLiteral("acc-1"));
      p.owner = QStringLiteral("https://velk.example");
      p.overrides = overrides;
      p.newId = [] { return QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-0123456789ab"); };
      p.appVersion = QStringLiteral("1.0");
      return SipSetupService(p);
    };
    container = std::make_unique<ProviderContainer>(std::vector<tarn::platform::Override>{
        phoneControllerProvider.overrideWith([parts] { return std::make_unique<PhoneController>(parts); }),
        tarn::core::accountServicesProvider.overrideWithValue(services.get())});
  }
  // The stop has to finish while the controller still exists, so the container goes after it. Some
  // tests have already stopped the phone and others never started it, so stop() must cope with
  // both.
  ~PhoneFixture() {
    runTask(phone().stop(), 10s);
    container.reset();
  }
  // Call this before start(): the set-up reads the store then, and without a device it ends in an
  // error.
  void storeDevice() {
    StoredSipDevice d;
    d.owner = QStringLiteral("https://velk.example");
    d.deviceId = QStringLiteral("dev-1");
    d.extensionNumber = QStringLiteral("201");
    d.domain = QStringLiteral("example.test");
    d.sipUsername = QStringLiteral("u201");
    d.password = tarn::types::SecretText(QStringLiteral("pw"));
    runTask(saveSipDevice(tarn::core::AccountStore::forAccount(&store, QStringLiteral("acc-1")), d));
  }
  PhoneController& phone() { return container->readNotifier(phoneControllerProvider); }
  // Returns a copy of the state at this moment. A waiting condition has to call it again each
  // time, since a kept copy would not change.
  PhoneState state() { return container->read(phoneControllerProvider); }

  tarn::sip::test::LoopbackSipPeer peer;
  // The order of these members matters: the services are built from the store, and the container
  // is given a bare pointer to the services. Destruction runs the other way, so neither outlives
  // what it was built on.
  tarn::core::SecureStore store{std::make_shared<tarn::core::MemoryKeyStore>()};
  std::unique_ptr<tarn::core::AccountServices> services = std::make_unique<tarn::core::AccountServices>(store);
  std::unique_ptr<ProviderContainer> container;
  bool answerInvites = true;
};

// Dialling gives the same error before the start and after a failed one, because in both cases
// there is no line to dial on.
TEST(PhoneController, WithoutStoredCredentialsTheLineIsRefused) {
  PhoneFixture f;
  runTask(f.phone().actions().dial(QStringLiteral("202")));
  EXPECT_EQ(f.state().error, PhoneActionError::notReady);  // no engine yet
  runTask(f.phone().start(true), 10s);
  EXPECT_EQ(f.state().phase, PhoneSetup::error);
  EXPECT_EQ(f.state().setupFailure, SipSetupFailureKind::credentialsInvalid);
  EXPECT_EQ(f.state().lineProblem, LineProblem::refused);
  EXPECT_EQ(f.state().lineProblemDetail, QStringLiteral("no stored credentials"));
  runTask(f.phone().actions().dial(QStringLiteral("202")));
  EXPECT_EQ(f.state().error, PhoneActionError::notReady);
  // The refusal comes from the empty store alone, so not one SIP message may have reached the
  // registrar.
  EXPECT_TRUE(f.peer.received.empty());
}

TEST(PhoneController, StartedLineRegistersAndRunsGuardedActions) {
  PhoneFixture f;
  f.storeDevice();
  runTask(f.phone().start(true), 10s);
  EXPECT_EQ(f.state().phase, PhoneSetup::ready);
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));
  const SipMessage reg = f.peer.requests(QStringLiteral("REGISTER")).front();
  // The address is made of the extension and the domain, not of the SIP user name: it is 201 here,
  // while the stored user name is u201.
  EXPECT_TRUE(reg.header(u"to")->contains(QStringLiteral("sip:201@example.test")));

  // A placed call shows in the list and leaves it for lastEndedCall when the far end is busy.
  runTask(f.phone().actions().dial(QStringLiteral("202")), 10s);
  // A busy far end is not an action error. The dial itself worked, and the 486 shows up as the end
  // reason of the call.
  EXPECT_FALSE(f.state().error);
  ASSERT_TRUE(waitUntil([&] { return f.state().lastEndedCall.has_value(); }));
  EXPECT_TRUE(f.state().calls.isEmpty());
  EXPECT_EQ(f.state().lastEndedCall->endReason, CallEndReason::busy);
  EXPECT_EQ(f.state().lastEndedCall->remoteNumber, QStringLiteral("202"));

  // Each action clears the previous error; engine refusals map, unknown calls leave none.
  runTask(f.phone().actions().dial(QStringLiteral("two words")));
  EXPECT_EQ(f.state().error, PhoneActionError::invalidNumber);
  runTask(f.phone().actions().setHold(QStringLiteral("no-such-call"), true));
  EXPECT_FALSE(f.state().error);
  // Both arguments are wrong. An unknown call would leave no error, so the invalid number reported
  // here shows that the tones are checked before the call is looked up.
  runTask(f.phone().actions().sendDtmf(QStringLiteral("no-such-call"), QStringLiteral("1x")));
  EXPECT_EQ(f.state().error, PhoneActionError::invalidNumber);
  runTask(f.phone().actions().hangUp(QStringLiteral("no-such-call")));
  EXPECT_FALSE(f.state().error);
  runTask(f.phone().actions().setVideo(QStringLiteral("no-such-call"), true));
  EXPECT_FALSE(f.state().error);

  // Hanging up a call the far end has not answered yet cancels it.
  f.answerInvites = false;
  runTask(f.phone().actions().dial(QStringLiteral("203")), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().calls.size() == 1; }));
  // Copied before the hang-up, because the call is gone from the list afterwards.
  const QString id = f.state().calls.first().id;
  runTask(f.phone().actions().hangUp(id), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().calls.isEmpty(); }));
  EXPECT_EQ(f.state().lastEndedCall->endReason, CallEndReason::cancelled);

  runTask(f.phone().stop(), 10s);
  EXPECT_EQ(f.state().phase, PhoneSetup::idle);
  EXPECT_EQ(f.state().registration.state, RegistrationState::unregistered);
}

// Caller IDs from a table; a number not in it gets the server's default.
struct TableCallerId final : CallerIdSource {
  QMap<QString, CallerIdDecision> table;
  // For a missing key, value() returns a default-made decision, with neither a number nor a
  // request for privacy. That is why 204 below is sent with neither header.
  CallerIdDecision decide(const QString& number) const override { return table.value(number); }
};

TEST(PhoneController, EachDialledNumberPresentsTheCallerIdItsSourceChooses) {
  auto source = std::make_shared<TableCallerId>();
  // The first field is the number to present and the second asks for it to be withheld: true
  // becomes a Privacy header with the value id.
  source->table.insert(QStringLiteral("202"), {QStringLiteral("+4930111222"), false});
  source->table.insert(QStringLiteral("203"), {std::nullopt, true});
  PhoneFixture f(source);
  f.storeDevice();
  runTask(f.phone().start(true), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));

  struct Case {
    QString number;
    std::optional<QString> cli;
    std::optional<QString> privacy;
  };
  const Case cases[] = {
      {QStringLiteral("202"), QStringLiteral("+4930111222"), std::nullopt},
      {QStringLiteral("203"), std::nullopt, QStringLiteral("id")},
      {QStringLiteral("204"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The peer keeps the INVITEs of the earlier rounds. Waiting for the count to grow makes sure
    // that the last one belongs to this number and not to the one before.
    const size_t before = f.peer.requests(QStringLiteral("INVITE")).size();
    runTask(f.phone().actions().dial(c.number), 10s);
    ASSERT_TRUE(waitUntil([&] { return f.peer.requests(QStringLiteral("INVITE")).size() > before; }))
        << c.number.toStdString();
    const SipMessage invite = f.peer.requests(QStringLiteral("INVITE")).back();
    EXPECT_EQ(invite.header(u"x-velk-cli"), c.cli) << c.number.toStdString();
    EXPECT_EQ(invite.header(u"privacy"), c.privacy) << c.number.toStdString();
  }
}

// The dial pad's placer: not ready before the line, then each placer is a snapshot of the
// phone's state and its dial and hang-up reach the phone.
TEST(PhoneCallPlacer, FollowsThePhoneAndPlacesItsCalls) {
  PhoneFixture f;
  f.storeDevice();
  // Reads the provider again at each use, since a placer that was kept would go on showing the old
  // calls.
  const auto placer = [&] { return f.container->read(phoneCallPlacerProvider); };
  EXPECT_FALSE(placer()->ready());
  EXPECT_TRUE(placer()->callIds().isEmpty());
  runTask(f.phone().start(true), 10s);
  // Checked before the registration is awaited: the placer counts as ready once the start has
  // succeeded.
  EXPECT_TRUE(placer()->ready());
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));

  f.answerInvites = false;
  EXPECT_FALSE(f.container->read(phoneCallLiveProvider));
  runTask(placer()->dial(QStringLiteral("203"), false), 10s);
  ASSERT_TRUE(waitUntil([&] { return placer()->callIds().size() == 1; }));
  EXPECT_EQ(placer()->callIds(), QStringList{f.state().calls.first().id});
  EXPECT_FALSE(placer()->hasActionError());
  EXPECT_TRUE(f.container->read(phoneCallLiveProvider));  // a ringing call holds the update gate back
  runTask(placer()->hangUp(placer()->callIds().first()), 10s);
  ASSERT_TRUE(waitUntil([&] { return placer()->callIds().isEmpty(); }));
  EXPECT_EQ(f.state().lastEndedCall->endReason, CallEndReason::cancelled);
  EXPECT_FALSE(f.container->read(phoneCallLiveProvider));

  runTask(placer()->dial(QStringLiteral("two words"), false));
  EXPECT_TRUE(placer()->hasActionError());
}

// Every call the phone ends lands once in the device call log, newest first.
TEST(PhoneCallLog, EndedCallsAreRecordedOnce) {
  PhoneFixture f;
  f.storeDevice();
  // The callback is empty because the listening itself is what matters: it keeps the recording
  // provider in use for the whole test. Declared after the fixture, the subscription ends before
  // the container does.
  tarn::platform::Subscription recorder = f.container->listen(endedCallLogProvider, [](bool) {});
  const auto log = f.container->read(tarn::recents::localCallLogProvider);
  runTask(f.phone().start(true), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));

  runTask(f.phone().actions().dial(QStringLiteral("202")), 10s);
  ASSERT_TRUE(waitUntil([&] { return log->records().size() == 1; }));
  EXPECT_EQ(log->records()[0].remote, QStringLiteral("202"));
  EXPECT_EQ(log->records()[0].endReason, CallEndReason::busy);
  // A call placed from here that meets a busy far end is not a missed call.
  EXPECT_FALSE(log->records()[0].missed);

  f.answerInvites = false;
  runTask(f.phone().actions().dial(QStringLiteral("203")), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().calls.size() == 1; }));
  // A change of the phone that is not a new ended call adds nothing.
  runTask(f.phone().actions().setMuted(f.state().calls.first().id, true));
  EXPECT_EQ(log->records().size(), 1);
  runTask(f.phone().actions().hangUp(f.state().calls.first().id), 10s);
  ASSERT_TRUE(waitUntil([&] { return log->records().size() == 2; }));
  EXPECT_EQ(log->records()[0].remote, QStringLiteral("203"));
  EXPECT_EQ(log->records()[0].endReason, CallEndReason::cancelled);
  EXPECT_EQ(log->records()[1].remote, QStringLiteral("202"));
}

// Timers stand still while the system sleeps; the wall clock does not.
TEST(WakeWatcher, ATickLongAfterTheLastOneMeansTheSystemSlept) {
  tarn::platform::FakeClock clock;
  int wakes = 0;
  tarn::desktop::WakeWatcher watcher(clock, clock, [&] { ++wakes; });
  // Ordinary ticks move the wall clock and the timers together, so the gap between two ticks stays
  // at one tick and no wake is reported.
  for (int i = 0; i < 4; ++i) clock.advance(tarn::desktop::WakeWatcher::kTick);
  EXPECT_EQ(wakes, 0);
  // Moves the wall time without letting the tick run, as a sleep does. With a tick of 5 s the
  // watcher then sees 16 + 5 = 21 s since its last one, which is over the limit of 20 s.
  clock.setNow(clock.now().addSecs(16));  // 21 s of wall time at the next tick
  clock.advance(tarn::desktop::WakeWatcher::kTick);
  EXPECT_EQ(wakes, 1);
  // A normal tick after the wake must not count again: the gap is measured from the latest tick,
  // not from the start.
  clock.advance(tarn::desktop::WakeWatcher::kTick);
  clock.setNow(clock.now().addSecs(15));  // exactly 20 s: not asleep
  clock.advance(tarn::desktop::WakeWatcher::kTick);
  EXPECT_EQ(wakes, 1);
}

TEST(PhoneWake, ARegisteredLineRegistersAgainOnANewFlow) {
  PhoneFixture f;
  runTask(tarn::desktop::reconnectPhoneAfterWake(f.phone()));  // no line yet: nothing to do
  f.storeDevice();
  runTask(f.phone().start(true), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));
  // The line is registered already, so waiting for that state alone would pass at once. The
  // growing number of REGISTERs is what proves that it registered anew.
  const size_t before = f.peer.requests(QStringLiteral("REGISTER")).size();
  runTask(tarn::desktop::reconnectPhoneAfterWake(f.phone()), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.peer.requests(QStringLiteral("REGISTER")).size() > before; }));
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));
}

TEST(PhoneController, QuitEndsTheCallsAndTheRegistrationTogether) {
  PhoneFixture f;
  f.storeDevice();
  f.answerInvites = false;
  runTask(f.phone().start(true), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.state().registration.state == RegistrationState::registered; }));
  runTask(f.phone().actions().dial(QStringLiteral("202")), 10s);
  // SIP allows a CANCEL only after a provisional answer, so the quit has to find the call ringing.
  ASSERT_TRUE(waitUntil([&] { return !f.state().calls.isEmpty() && f.state().calls[0].state == CallState::ringing; }));
  // From now on nobody answers: the quit must not wait for them.
  f.peer.handler = {};
  // A plain call, not a task to wait for. The checks follow at once, so the CANCEL and the removal
  // must have reached the peer by the time it returns.
  f.phone().stopForQuit();
  EXPECT_FALSE(f.peer.requests(QStringLiteral("CANCEL")).empty());
  bool unregistered = false;
  // The list also holds the first registration, which had a real expiry, so one REGISTER with 0
  // among them is enough.
  for (const auto& r : f.peer.requests(QStringLiteral("REGISTER")))
    unregistered = unregistered || r.header(u"expires") == QStringLiteral("0");
  EXPECT_TRUE(unregistered);
  EXPECT_FALSE(f.phone().engine()->isStarted());
}

// A deferred dialer whose line is ready when the test says, recording what it dials.
struct DialerOnAFakeClock {
  tarn::platform::FakeClock clock;
  bool ready = false;
  QStringList dialled;
  // Both functions work on this object's own members, so it must not be moved. They come first in
  // the struct because the dialer is built from the clock and reads the flag afresh whenever it
  // asks.
  DeferredDialer dialer{[this] { return ready; },
                        [this](QString n, bool) -> QCoro::Task<void> {
                          dialled << n;
                          co_return;
                        },
                        clock};
};

TEST(DeferredDialer, DialsOnceTheLineIsReadyAndOnlyTheNewestRequest) {
  DialerOnAFakeClock f;
  // Bound by reference: with a copy, setting ready would not reach the flag that the dialer reads.
  auto& [clock, ready, dialled, dialer] = f;
  // Nothing dialable is left of this text, so the answer is false at once, without the clock
  // moving.
  EXPECT_FALSE(runTask(dialer.dialWhenReady(QStringLiteral("call me"))));
  auto [first, firstDone] = launchValue(dialer.dialWhenReady(QStringLiteral("+49 (30) 123-45.6")));
  clock.advance(1s);
  auto [second, secondDone] = launchValue(dialer.dialWhenReady(QStringLiteral("(030) 999")));
  // The older request learns at its next poll that it was replaced, and gives up even though the
  // line is still not ready.
  clock.advance(DeferredDialer::kPoll);
  EXPECT_TRUE(first->done);
  EXPECT_EQ(*firstDone, false);  // a newer request came
  ready = true;
  clock.advance(DeferredDialer::kPoll);
  EXPECT_TRUE(second->done);
  EXPECT_EQ(*secondDone, true);
  EXPECT_EQ(dialled, QStringList{QStringLiteral("030999")});

  ready = false;
  auto [late, lateDone] = launchValue(dialer.dialWhenReady(QStringLiteral("112")));
  // One poll short of the limit the request is still waiting, and the next poll ends it with false
  // and without dialling.
  clock.advance(DeferredDialer::kMaxWait - DeferredDialer::kPoll);
  EXPECT_FALSE(late->done);
  clock.advance(DeferredDialer::kPoll);
  EXPECT_TRUE(late->done);
  EXPECT_EQ(*lateDone, false);
  EXPECT_EQ(dialled.size(), 1);
}

// Dial links the user said yes to while the line was still starting: the newer one within
// 30 s is the one dialled, and none after 30 s.
TEST(DeferredDialer, AConfirmedLinkWaitsThirtySecondsAndANewerOneTakesItsPlace) {
  DialerOnAFakeClock f;
  auto& [clock, ready, dialled, dialer] = f;
  auto [first, firstDone] =
      launchValue(dialer.dialWhenReady(QStringLiteral("+4930123456"), false, DeferredDialer::kLinkWait));
  clock.advance(10s);
  auto [second, secondDone] =
      launchValue(dialer.dialWhenReady(QStringLiteral("204"), false, DeferredDialer::kLinkWait));
  clock.advance(DeferredDialer::kPoll);
  EXPECT_TRUE(first->done);
  EXPECT_EQ(*firstDone, false);
  // The second request has its own 30 s, counted from when it was made and not from the first one.
  // One poll has passed already, so this stops one poll before its end.
  clock.advance(DeferredDialer::kLinkWait - 2 * DeferredDialer::kPoll);
  EXPECT_FALSE(second->done) << "still within its 30 s";
  ready = true;
  // This poll falls exactly on the limit: one poll, then the wait less two, then one more. A line
  // that is ready by then is still dialled, while the late request below gives up at the same
  // point because its line is not.
  clock.advance(DeferredDialer::kPoll);
  EXPECT_TRUE(second->done);
  EXPECT_EQ(*secondDone, true);
  EXPECT_EQ(dialled, QStringList{QStringLiteral("204")});

  ready = false;
  auto [late, lateDone] = launchValue(dialer.dialWhenReady(QStringLiteral("205"), false, DeferredDialer::kLinkWait));
  clock.advance(DeferredDialer::kLinkWait);
  EXPECT_TRUE(late->done);
  EXPECT_EQ(*lateDone, false);
  // The line gets ready after the request has ended, so a poll left running would show up as a
  // second number.
  ready = true;
  clock.advance(DeferredDialer::kPoll);
  EXPECT_EQ(dialled.size(), 1) << "nothing is dialled after 30 s";
}

TEST(DialNumbers, CleaningAndKeyTones) {
  // Spaces, brackets, hyphens and dots are dropped, and a plus is kept at the front.
  EXPECT_EQ(cleanDialNumber(QStringLiteral(" +1 (555) 010-99.12 ")), QStringLiteral("+15550109912"));
  EXPECT_EQ(cleanDialNumber(QStringLiteral("*21#")), QStringLiteral("*21#"));
  // Refused are an empty text, a plus with no digits, a plus in the middle, letters, and a number
  // of 33 digits.
  for (const char* bad : {"", "+", "12+3", "sip:201", "123456789012345678901234567890123"})
    EXPECT_FALSE(cleanDialNumber(QString::fromLatin1(bad))) << bad;

  // The standard DTMF pairs, low row tone first and high column tone second: 5 lies in the second
  // row and the second column, so it is 770 and 1336. The letters A and D use the fourth column,
  // 1633.
  const std::pair<const char*, std::pair<int, int>> pairs[] = {
      {"1", {697, 1209}}, {"5", {770, 1336}}, {"9", {852, 1477}}, {"*", {941, 1209}},
      {"0", {941, 1336}}, {"#", {941, 1477}}, {"D", {941, 1633}}, {"A", {697, 1633}},
  };
  for (const auto& [key, pair] : pairs) EXPECT_EQ(keypadTonePair(QString::fromLatin1(key)), pair) << key;
  EXPECT_FALSE(keypadTonePair(QStringLiteral("12")));
  EXPECT_FALSE(keypadTonePair(QStringLiteral("x")));

  QList<std::tuple<int, int, int>> played;
  const KeypadTonePlayer player = [&](int lo, int hi, int ms) { played.append({lo, hi, ms}); };
  // Of these three calls just the last one plays: the first has the tones switched off, the second
  // has no such key. The given length of 2000 reaches the player unchanged.
  playKeypadTone(player, false, QStringLiteral("1"));
  playKeypadTone(player, true, QStringLiteral("x"));
  playKeypadTone(player, true, QStringLiteral("#"), 2000);
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played.first(), std::make_tuple(941, 1477, 2000));
  // The player throws, and the exception must not get out of playKeypadTone: a tone that cannot be
  // played may not disturb the key press.
  playKeypadTone([](int, int, int) { throw std::runtime_error("no audio"); }, true, QStringLiteral("1"));
}

}  // namespace
