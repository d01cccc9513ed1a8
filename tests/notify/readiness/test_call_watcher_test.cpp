// The test call's watcher over handed phone states on the fake clock: which incoming call is the
// test's, the statistics of an answered one, and the verdict when it ends or never comes.
#include "app/notify/readiness/test_call_watcher.h"

#include "app/call/phone/phone_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

using namespace tarn;
using namespace tarn::notify;
using types::CallDirection;
using types::CallState;
using types::TestCallVerdict;

namespace {

// Leaves connectedAt and endReason at their defaults; tests that need them set them afterwards.
call::CallInfo callOf(const QString& id, CallDirection direction, CallState state) {
  call::CallInfo c;
  c.id = id;
  c.direction = direction;
  c.state = state;
  return c;
}

// A watcher wired to scripted parts. The callbacks capture this, so the object must stay where it
// was built. The clock is declared before the watcher and is therefore destroyed after it, which
// matters because the watcher's parts hold its address.
struct Watch {
  platform::FakeClock clock;
  bool accepting = true;
  int arrivals = 0;
  int statsAsked = 0;
  QList<std::optional<call::MediaStats>> samples;  // one per poll; the last repeats
  std::unique_ptr<TestCallWatcher> watcher;
  call::PhoneState phone;

  Watch() {
    TestCallWatcher::Parts parts;
    parts.accept = [this](const call::CallInfo&) { return accepting; };
    parts.arrived = [this] { ++arrivals; };
    parts.stats = [this](QString) -> QCoro::Task<std::optional<call::MediaStats>> {
      // With two samples, polls 0, 1 and 2 read entries 0, 1 and 1. With an empty list the index
      // is -1 and the poll throws, which is how a failing statistics request is played. The
      // counter rises in both cases.
      const int i = std::min<int>(statsAsked++, samples.size() - 1);
      if (i < 0) throw std::runtime_error("no statistics");
      co_return samples[i];
    };
    parts.timers = &clock;
    // Timers and timestamps share one clock, so nothing moves until a test advances it.
    parts.now = [this] { return clock.now(); };
    watcher = std::make_unique<TestCallWatcher>(std::move(parts));
  }
  // Replaces the whole phone state: leaving out the ended call clears the previous one.
  void show(QList<call::CallInfo> calls, std::optional<call::CallInfo> ended = std::nullopt) {
    phone.calls = std::move(calls);
    phone.lastEndedCall = std::move(ended);
    watcher->onPhoneState(phone);
  }
};

call::MediaStats packets(qint64 sent, qint64 received) {
  call::MediaStats s;
  s.packetsSent = sent;
  s.packetsReceived = received;
  return s;
}

}  // namespace

TEST(TestCallWatcher, OnlyANewIncomingCallThePredicateTakesIsTheTestCall) {
  Watch w;
  // This call is handed over in start(), so the watcher knows it as old and must not take it when
  // it is shown again.
  w.phone.calls = {callOf("before", CallDirection::incoming, CallState::incoming)};
  w.watcher->start(w.phone);
  // A call there at start, an outgoing one, one the predicate refuses: none of them.
  w.accepting = false;
  w.show({callOf("before", CallDirection::incoming, CallState::incoming),
          callOf("out", CallDirection::outgoing, CallState::calling),
          callOf("early", CallDirection::incoming, CallState::incoming)});
  EXPECT_EQ(w.arrivals, 0);
  EXPECT_FALSE(w.watcher->watched().seen);
  // The predicate agrees later (the server hung up the outgoing call): the recheck takes it, once.
  w.accepting = true;
  // Moves the clock away from the moment the call was first shown, so the arrival time checked
  // below can be told apart: it is the time the call was taken, 2500 ms, not 0.
  w.clock.advance(platform::Millis(2500));
  w.watcher->recheck();
  w.watcher->recheck();
  EXPECT_EQ(w.arrivals, 1);
  EXPECT_EQ(w.watcher->arrivedAt(), w.clock.now());
  // A wait of zero still returns true, because the call has already been taken.
  EXPECT_TRUE(test::runTask(w.watcher->waitIncoming(platform::Millis(0))));
}

TEST(TestCallWatcher, TheVerdictFollowsWhatBecameOfTheCall) {
  struct Case {
    const char* name;
    bool answered;
    QList<std::optional<call::MediaStats>> samples;
    TestCallVerdict verdict;
  };
  // The counts meet the 150 packet limit from either side: 400 sent with 20 received lacks audio
  // back, 100 sent with 300 received lacks audio out. In the two-sample row the later 10 and 10
  // must not replace 200 and 200, or the verdict would change. Missing and failing statistics both
  // end as worked, since the call itself was answered.
  const QList<Case> cases = {
      {"rang and was not answered", false, {}, TestCallVerdict::notAnswered},
      {"answered, audio one way only", true, {packets(400, 20)}, TestCallVerdict::answeredNoAudioBack},
      {"answered, nothing sent", true, {packets(100, 300)}, TestCallVerdict::answeredNoAudioSent},
      {"answered, both ways (largest counts kept)",
       true,
       {packets(200, 200), packets(10, 10)},
       TestCallVerdict::succeeded},
      {"answered, statistics never came", true, {std::nullopt}, TestCallVerdict::worked},
      {"answered, statistics failing", true, {}, TestCallVerdict::worked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watch w;
    w.samples = c.samples;
    w.watcher->start(w.phone);
    std::optional<TestCallVerdict> verdict;
    // The verdict is awaited before any call is shown, so it has to follow the whole course of the
    // call. The coroutine lambda takes pointers as parameters instead of capturing them:
    // parameters are kept in the coroutine frame, while the temporary lambda is gone once this
    // statement ends.
    platform::detach(
        [](TestCallWatcher* watcher, std::optional<TestCallVerdict>* out) -> QCoro::Task<void> {
          QCoro::Task<TestCallVerdict> judging = watcher->verdict(platform::Millis(36000));
          *out = co_await std::move(judging);
        }(w.watcher.get(), &verdict),
        QStringLiteral("test"));
    // The call rings first and is then shown again under the same id, either active or still
    // ringing.
    w.show({callOf("back", CallDirection::incoming, CallState::incoming)});
    call::CallInfo back = callOf("back", CallDirection::incoming, c.answered ? CallState::active : CallState::incoming);
    if (c.answered) back.connectedAt = w.clock.now();
    w.show({back});
    // Three polls read both samples of the longest row and then the last one once more.
    for (int i = 0; i < 3; ++i) w.clock.advance(kTestStatsPoll);
    EXPECT_FALSE(verdict.has_value());  // judged only once the call ended
    back.state = CallState::ended;
    // The call leaves the list and appears as the last ended one, matched by its id.
    w.show({}, back);
    ASSERT_TRUE(test::waitUntil([&] { return verdict.has_value(); }));
    EXPECT_EQ(*verdict, c.verdict);
    // No statistics are asked for once the call ended.
    const int asked = w.statsAsked;
    w.clock.advance(kTestStatsPoll * 3);
    EXPECT_EQ(w.statsAsked, asked);
  }
}

TEST(TestCallWatcher, NoCallWithinTheWaitAndACallThatNeverEnds) {
  Watch none;
  none.watcher->start(none.phone);
  std::optional<bool> came;
  platform::detach(
      [](TestCallWatcher* watcher, std::optional<bool>* out) -> QCoro::Task<void> {
        QCoro::Task<bool> waiting = watcher->waitIncoming(platform::Millis(36000));
        *out = co_await std::move(waiting);
      }(none.watcher.get(), &came),
      QStringLiteral("test"));
  // One millisecond short of the 36000 ms wait, so the next step proves the exact limit. The
  // result is checked right after the advance, so the waiting coroutine must resume within it.
  none.clock.advance(platform::Millis(35999));
  EXPECT_FALSE(came.has_value());
  none.clock.advance(platform::Millis(1));
  ASSERT_TRUE(came.has_value());
  EXPECT_FALSE(*came);
  // With no call and no time left to wait, the verdict is worked: a call that was never seen is
  // not reported as a failure here.
  EXPECT_EQ(test::runTask([](TestCallWatcher* w) -> QCoro::Task<TestCallVerdict> {
              QCoro::Task<TestCallVerdict> judging = w->verdict(platform::Millis(0));
              co_return co_await std::move(judging);
            }(none.watcher.get())),
            TestCallVerdict::worked);

  // Answered and still on after 120 s: judged as it stands.
  Watch on;
  on.samples = {packets(500, 500)};
  on.watcher->start(on.phone);
  std::optional<TestCallVerdict> verdict;
  platform::detach(
      [](TestCallWatcher* watcher, std::optional<TestCallVerdict>* out) -> QCoro::Task<void> {
        QCoro::Task<TestCallVerdict> judging = watcher->verdict(platform::Millis(36000));
        *out = co_await std::move(judging);
      }(on.watcher.get(), &verdict),
      QStringLiteral("test"));
  // The call is first seen already active, without a ringing stage and without connectedAt being
  // set, and still counts as answered.
  on.show({callOf("back", CallDirection::incoming, CallState::active)});
  // The 36000 ms given to verdict() limits the wait for the call to come, not its length: the call
  // is still unjudged at 119 s and is judged at 119000 + 1000 = 120000 ms.
  on.clock.advance(platform::Millis(119000));
  EXPECT_FALSE(verdict.has_value());
  on.clock.advance(platform::Millis(1000));
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(*verdict, TestCallVerdict::succeeded);
  // Disposed while a wait runs: the wait ends, nothing is left waiting.
  Watch gone;
  gone.watcher->start(gone.phone);
  std::optional<bool> ended;
  platform::detach(
      [](TestCallWatcher* watcher, std::optional<bool>* out) -> QCoro::Task<void> {
        QCoro::Task<bool> waiting = watcher->waitIncoming(platform::Millis(36000));
        *out = co_await std::move(waiting);
      }(gone.watcher.get(), &ended),
      QStringLiteral("test"));
  // Destroying the watcher must resume the suspended wait at once, as the next line checks without
  // advancing the clock. Which value the wait returns is left open.
  gone.watcher.reset();
  EXPECT_TRUE(ended.has_value());
}

namespace {

// A phone that shows what the test says, and the readiness state the run publishes.
struct FeatureCodeRun {
  platform::FakeClock clock;
  call::PhoneState phone;
  // A released listener leaves an empty slot and is never erased, because the release functions
  // remember positions in this list.
  QList<std::function<void(const call::PhoneState&)>> listeners;
  PushReadiness readiness;
  QStringList dialled;
  int refreshes = 0;
  bool done = false;
  // The stages in the order they were published, with direct repeats folded into one.
  QList<types::TestStage> stages;

  // Unlike Watch::show, leaving out the ended call keeps the earlier one. Each listener is copied
  // before it is called, so it may empty its own slot or add another while it runs.
  void show(QList<call::CallInfo> calls, std::optional<call::CallInfo> ended = std::nullopt) {
    phone.calls = std::move(calls);
    if (ended) phone.lastEndedCall = std::move(ended);
    // A listener released by an earlier one (the run ending) is not called.
    for (qsizetype i = 0; i < listeners.size(); ++i)
      if (const auto l = listeners[i]) l(phone);
  }
  // An empty code makes the lookup throw, which stands for a server without dial codes. The run is
  // detached and goes on as the test shows calls and advances the clock; done is set once it
  // returns.
  void start(QString code = QStringLiteral("*99")) {
    FeatureCodeTestParts p;
    p.state = [this] { return readiness; };
    p.publish = [this](PushReadiness s) {
      // Reads the stage before the state is moved away on the next line.
      if (stages.isEmpty() || stages.last() != s.testStage) stages.append(s.testStage);
      readiness = std::move(s);
    };
    p.testCode = [code]() -> QCoro::Task<QString> {
      if (code.isEmpty()) throw std::runtime_error("no dial codes");
      co_return code;
    };
    p.dial = [this](QString number) -> QCoro::Task<void> {
      dialled.append(number);
      co_return;
    };
    p.phone = [this] { return phone; };
    p.listen = [this](std::function<void(const call::PhoneState&)> l) {
      listeners.append(std::move(l));
      // With two listeners the positions are 0 and 1; releasing the first leaves the second at 1,
      // so its own release still finds it.
      const qsizetype at = listeners.size() - 1;
      return std::function<void()>([this, at] { listeners[at] = {}; });
    };
    // 300 packets each way are above the limit, so an answered call back is judged as succeeded.
    p.stats = [](QString) -> QCoro::Task<std::optional<call::MediaStats>> { co_return packets(300, 300); };
    p.refresh = [this]() -> QCoro::Task<void> {
      ++refreshes;
      co_return;
    };
    p.timers = &clock;
    p.now = [this] { return clock.now(); };
    platform::detach(
        [](FeatureCodeTestParts parts, bool* done) -> QCoro::Task<void> {
          QCoro::Task<void> running = runFeatureCodeTest(std::move(parts));
          co_await std::move(running);
          *done = true;
        }(std::move(p), &done),
        QStringLiteral("test"));
  }
};

call::CallInfo endedAs(call::CallInfo c, types::CallEndReason reason) {
  c.state = CallState::ended;
  c.endReason = reason;
  return c;
}

}  // namespace

TEST(FeatureCodeTest, TheServerHangsUpAndCallsBackAndTheCallBackIsJudged) {
  // Spaces around both parts are trimmed. Without a prefix the given code is dropped as well and
  // the default "*22" is used, not "41".
  EXPECT_EQ(testCallCodeOf(" *", " 22 "), "*22");
  EXPECT_EQ(testCallCodeOf("#", "41"), "#41");
  EXPECT_EQ(testCallCodeOf("", "41"), "*22");
  FeatureCodeRun r;
  r.start();
  // Dialling happens within start(), before any phone state is shown or the clock moves.
  ASSERT_EQ(r.dialled, QStringList{"*99"});
  const call::CallInfo out = callOf("out", CallDirection::outgoing, CallState::calling);
  // A call back that comes before the server hung up is not taken yet; the recheck takes it.
  r.show({out, callOf("back", CallDirection::incoming, CallState::incoming)});
  EXPECT_EQ(r.readiness.testStage, types::TestStage::sending);
  r.clock.advance(platform::Millis(1500));
  // The outgoing call ends while the call back is still ringing. That one update takes the run
  // through waiting to inCall, which is why both stages appear in the list checked below.
  r.show({callOf("back", CallDirection::incoming, CallState::incoming)},
         endedAs(out, types::CallEndReason::remoteHangup));
  EXPECT_EQ(r.readiness.testStage, types::TestStage::inCall);
  call::CallInfo back = callOf("back", CallDirection::incoming, CallState::active);
  back.connectedAt = r.clock.now();
  r.show({back});
  for (int i = 0; i < 3; ++i) r.clock.advance(kTestStatsPoll);
  // Ending the call back on this side does not spoil the verdict; the packets counted before
  // decide it.
  r.show({}, endedAs(back, types::CallEndReason::localHangup));
  ASSERT_TRUE(test::waitUntil([&] { return r.done; }));
  EXPECT_EQ(r.readiness.testStage, types::TestStage::done);
  EXPECT_EQ(r.readiness.testVerdict, TestCallVerdict::succeeded);
  // Measured up to the moment the call back was taken, 1500 ms after the dial, although it was
  // already shown at 0.
  EXPECT_EQ(r.readiness.testPushDelayMs, 1500);
  EXPECT_EQ(r.refreshes, 1);
  EXPECT_EQ(r.stages, (QList<types::TestStage>{types::TestStage::sending, types::TestStage::waiting,
                                               types::TestStage::inCall, types::TestStage::done}));
  // Both listeners are released.
  EXPECT_TRUE(std::all_of(r.listeners.begin(), r.listeners.end(), [](const auto& l) { return !l; }));
}

// Each row sets either a verdict or an error, never both. Most rows finish through the end reason;
// the two without one have to run into the time limit.
TEST(FeatureCodeTest, EachWayTheCallToTheCodeEndsGivesItsResult) {
  struct Case {
    const char* name;
    std::optional<types::CallEndReason> reason;  // none: the call never ends
    bool actionError;
    std::optional<TestCallVerdict> verdict;
    std::optional<types::ReadinessApiError> error;
    std::optional<int> retryAfter;
    std::optional<QString> why;
  };
  using E = types::ReadinessApiError;
  const QList<Case> cases = {
      {"busy", types::CallEndReason::busy, false, {}, E::rateLimited, 10, {}},
      {"declined", types::CallEndReason::declined, false, TestCallVerdict::notSent, {}, {}, QStringLiteral("dnd")},
      {"not found", types::CallEndReason::notFound, false, {}, E::refused, {}, {}},
      {"forbidden", types::CallEndReason::forbidden, false, {}, E::refused, {}, {}},
      {"network lost", types::CallEndReason::networkLost, false, {}, E::unreachable, {}, {}},
      {"failed", types::CallEndReason::failed, false, {}, E::server, {}, {}},
      {"never ends, the dial failed offline", std::nullopt, true, {}, E::unreachable, {}, {}},
      {"never ends", std::nullopt, false, {}, E::server, {}, {}},
      {"hung up, no call back", types::CallEndReason::remoteHangup, false, TestCallVerdict::notReceived, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureCodeRun r;
    // Set before the run starts, so the failed action is already in the phone state when the run
    // reads it.
    if (c.actionError) r.phone.error = types::PhoneActionError::notReady;
    // The busy row also covers the missing dial codes. The name is compared as a std::string,
    // because comparing two char pointers would compare addresses.
    r.start(c.name == std::string("busy") ? QString() : QStringLiteral("*99"));  // no codes: "*22"
    const call::CallInfo out = callOf("out", CallDirection::outgoing, CallState::calling);
    r.show({out});
    if (c.reason) r.show({}, endedAs(out, *c.reason));
    // 14999 + 1 = 15000 ms is the limit for a call to the code that never ends, and the rows
    // without a reason must still be running just before it.
    r.clock.advance(platform::Millis(14999));
    if (!c.reason) {
      EXPECT_FALSE(r.done);
    }
    r.clock.advance(platform::Millis(1));
    // After a remote hangup the run goes on to wait for the call back, so it needs this further
    // time before it can report notReceived.
    if (c.reason == types::CallEndReason::remoteHangup) r.clock.advance(kTestCallBackWait);
    ASSERT_TRUE(test::waitUntil([&] { return r.done; }));
    EXPECT_EQ(r.readiness.testStage, types::TestStage::done);
    EXPECT_EQ(r.readiness.testVerdict, c.verdict);
    EXPECT_EQ(r.readiness.testError, c.error);
    EXPECT_EQ(r.readiness.testRetryAfterSeconds, c.retryAfter);
    EXPECT_EQ(r.readiness.testReason, c.why);
    // The readiness is refreshed once after a verdict, even notSent or notReceived, and not at all
    // after an error.
    EXPECT_EQ(r.refreshes, c.verdict ? 1 : 0);
    if (c.name == std::string("busy")) {
      EXPECT_EQ(r.dialled, QStringList{"*22"});
    }
  }
}
