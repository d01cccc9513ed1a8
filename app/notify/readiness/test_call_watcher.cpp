/*
 * Watches for the call a test expects back and judges it, and runs the whole feature-code test
 * around that watcher. Phone states flow through onPhoneState into handle, which picks one
 * incoming call, polls its statistics once answered and settles two promises, seen_ and ended_, on
 * which the waits are built. runFeatureCodeTest publishes a started state, dials, waits for the
 * outgoing call to end, and only after a remote hangup lets the watcher accept a call. A watcher
 * needs start before later states, and dispose ends its timer and its waits.
 */
#include "app/notify/readiness/test_call_watcher.h"

#include "app/call/phone/phone_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <algorithm>
#include <climits>

namespace tarn::notify {

namespace {

constexpr platform::Millis kEndedWait{kTestAnswerWaitSecs * 1000};

// True when the promise settles within the limit.
QCoro::Task<bool> settledWithin(platform::Promise<void> promise, platform::Millis limit,
                                platform::TimerService& timers) {
  // The timer and the helper below race to settle one outcome. The helper takes its promises as
  // parameters, not captures, because the closure is gone after this statement while its coroutine
  // may stay suspended.
  if (promise.isSettled()) co_return true;
  platform::Promise<bool> outcome;
  platform::Timer timer = timers.singleShot(limit, [outcome]() mutable { outcome.resolve(false); });
  [](platform::Promise<void> p, platform::Promise<bool> o) -> QCoro::Task<void> {
    co_await p;
    o.resolve(true);
  }(promise, outcome);
  co_return co_await outcome;
}

// An ended call no longer has an active state, so connectedAt is what still shows that it was
// answered.
bool answeredState(const call::CallInfo& c) {
  return c.connectedAt.has_value() || c.state == types::CallState::connecting || c.state == types::CallState::active ||
         c.state == types::CallState::held;
}

}  // namespace

TestCallWatcher::TestCallWatcher(Parts parts) : parts_(std::move(parts)) {}

TestCallWatcher::~TestCallWatcher() { dispose(); }

void TestCallWatcher::start(const call::PhoneState& state) {
  // The ids go in before the state is handled, otherwise an old incoming call, or the last ended
  // one, could be taken for the test call.
  for (const call::CallInfo& c : state.calls) atStart_.insert(c.id);
  if (state.lastEndedCall) atStart_.insert(state.lastEndedCall->id);
  onPhoneState(state);
}

void TestCallWatcher::onPhoneState(const call::PhoneState& state) {
  last_ = std::make_unique<call::PhoneState>(state);
  // Live calls come before the ended one. A call that came and ended between two states appears
  // only as lastEndedCall, and is then picked and finished in a single pass.
  for (const call::CallInfo& c : state.calls) handle(c, false);
  if (state.lastEndedCall) handle(*state.lastEndedCall, true);
}

void TestCallWatcher::recheck() {
  if (!last_) return;
  // A copy, because onPhoneState replaces the object last_ points to.
  const call::PhoneState state = *last_;
  onPhoneState(state);
}

void TestCallWatcher::handle(const call::CallInfo& c, bool ended) {
  if (atStart_.contains(c.id)) return;
  // The first accepted call keeps the role: once callId_ is set, later calls are ignored even if
  // the predicate would take them.
  if (!callId_ && c.direction == types::CallDirection::incoming && parts_.accept && parts_.accept(c)) {
    callId_ = c.id;
    // Set before seen_ settles, so that a resumed waiter finds the arrival time.
    arrivedAt_ = parts_.now ? parts_.now() : QDateTime::currentDateTimeUtc();
    seen_.resolve();
    if (parts_.arrived) parts_.arrived();
  }
  if (!callId_ || c.id != *callId_) return;
  if (!ended) {
    update(c);
    return;
  }
  // Later states may carry the same lastEndedCall again; only the first sighting counts.
  if (ended_.isSettled()) return;
  update(c);
  statsTimer_.cancel();
  ended_.resolve();
}

void TestCallWatcher::update(const call::CallInfo& c) {
  if (!answeredState(c)) return;
  // Recorded before the checks below, so a call first seen already ended still counts as answered
  // if it had connected.
  answered_ = true;
  if (c.state == types::CallState::ended || statsTimer_.isActive() || ended_.isSettled() || !parts_.timers) return;
  statsTimer_ = parts_.timers->periodic(kTestStatsPoll, [this] { poll(); });
}

void TestCallWatcher::poll() {
  // One request at a time: while an answer is outstanding, ticks are skipped rather than queued.
  if (polling_ || ended_.isSettled() || !callId_ || !parts_.stats) return;
  polling_ = true;
  platform::detach(sample(*callId_), QStringLiteral("[readiness] test call statistics"));
}

QCoro::Task<void> TestCallWatcher::sample(QString callId) {
  const std::weak_ptr<bool> alive = alive_;
  QCoro::Task<std::optional<call::MediaStats>> asking =
      platform::valueOr([&] { return parts_.stats(callId); }, std::optional<call::MediaStats>(), "notify.readiness",
                        "a failed sample is skipped; the next tick asks again");
  const std::optional<call::MediaStats> stats = co_await std::move(asking);
  // The watcher may be disposed or destroyed during the await, so no member is touched before this
  // check.
  if (alive.expired()) co_return;
  polling_ = false;
  if (!stats) co_return;
  // Keeps the largest count: samples of 100, 180 and 170 leave 180. With no sample at all the
  // value stays none, which differs from zero packets.
  sent_ = std::max(sent_.value_or(0), stats->packetsSent);
  received_ = std::max(received_.value_or(0), stats->packetsReceived);
}

QCoro::Task<bool> TestCallWatcher::waitIncoming(platform::Millis timeout) {
  if (seen_.isSettled()) co_return true;
  // A zero time-out asks only whether the call has already come.
  if (!parts_.timers || timeout <= platform::Millis(0)) co_return false;
  QCoro::Task<bool> waiting = settledWithin(seen_, timeout, *parts_.timers);
  co_return co_await std::move(waiting);
}

QCoro::Task<types::TestCallVerdict> TestCallWatcher::verdict(platform::Millis timeout) {
  const std::weak_ptr<bool> alive = alive_;
  QCoro::Task<bool> incoming = waitIncoming(timeout);
  const bool came = co_await std::move(incoming);
  // Expiry is tested first, because dispose settles seen_ too and the wait then reports true
  // without a call.
  if (alive.expired() || !came) co_return testCallVerdict(WatchedTestCall{});
  if (parts_.timers) {
    QCoro::Task<bool> ending = settledWithin(ended_, kEndedWait, *parts_.timers);
    (void)co_await std::move(ending);  // a call still on after the wait is judged as it is
  }
  if (alive.expired()) co_return testCallVerdict(WatchedTestCall{});
  co_return testCallVerdict(watched());
}

WatchedTestCall TestCallWatcher::watched() const {
  WatchedTestCall w;
  w.seen = callId_.has_value();
  w.answered = answered_;
  // Counts are 64-bit here and int in the result, so 3000000000 becomes 2147483647 instead of
  // wrapping.
  if (sent_) w.packetsSent = int(std::min<qint64>(*sent_, INT_MAX));
  if (received_) w.packetsReceived = int(std::min<qint64>(*received_, INT_MAX));
  return w;
}

void TestCallWatcher::dispose() {
  statsTimer_.cancel();
  // Waits still running end now (they see the watcher gone), so none is left suspended.
  alive_ = std::make_shared<bool>(true);
  // alive_ is replaced before these settle, so a resumed wait finds its weak pointer expired
  // however soon it runs.
  seen_.resolve();
  ended_.resolve();
}

QString testCallCodeOf(const QString& prefix, const QString& testCall) {
  const QString p = prefix.trimmed(), code = testCall.trimmed();
  // Both parts are needed: "*" and " 55 " give "*55", while a blank in either gives "*22".
  return p.isEmpty() || code.isEmpty() ? QStringLiteral("*22") : p + code;
}

std::optional<TestCallResult> featureCodeCallOutcome(std::optional<types::CallEndReason> reason, bool actionError) {
  std::optional<TestCallResult> r = echoCallOutcome(reason, actionError);
  // The code's own busy asks for a shorter pause than the echo test's.
  if (r && reason == types::CallEndReason::busy) r->retryAfterSeconds = 10;
  return r;
}

QCoro::Task<void> runFeatureCodeTest(FeatureCodeTestParts parts) {
  const auto finish = [&parts](const TestCallResult& result) {
    parts.publish(withTestResult(parts.state(), result, parts.now()));
  };
  const auto setStage = [&parts](types::TestStage from1, types::TestStage from2, types::TestStage to) {
    PushReadiness s = parts.state();
    // A stage moves only from an expected one, so a late event cannot overwrite a finished test.
    if (s.testStage != from1 && s.testStage != from2) return;
    s.testStage = to;
    parts.publish(std::move(s));
  };
  // One test at a time.
  std::optional<PushReadiness> started = startedTest(parts.state());
  if (!started) co_return;
  // Published before the first await, so a second start meanwhile sees a running stage and
  // returns.
  parts.publish(std::move(*started));
  QCoro::Task<QString> asking = platform::valueOr(parts.testCode, QStringLiteral("*22"), "notify.readiness",
                                                  "no test code; the test call is not dialled");
  const QString code = co_await std::move(asking);
  // Taken after the code lookup, so calls that began during that wait are also excluded.
  const call::PhoneState before = parts.phone();
  QSet<QString> noted;
  for (const call::CallInfo& c : before.calls) noted.insert(c.id);
  if (before.lastEndedCall) noted.insert(before.lastEndedCall->id);

  // Shared with the listeners, which may outlive a step of this coroutine.
  struct Run {
    // Settles with the ended call, or with none when the dial wait runs out first.
    platform::Promise<std::optional<call::CallInfo>> outgoingEnded;
    std::optional<QString> callId;
    bool remoteHungUp = false;
  };
  const auto run = std::make_shared<Run>();
  const std::function<void()> release = parts.listen([run, noted](const call::PhoneState& state) {
    for (const call::CallInfo& c : state.calls)
      if (!noted.contains(c.id) && c.direction == types::CallDirection::outgoing && !run->callId) run->callId = c.id;
    // The ended call counts even if it was never seen live, as when it fails before a state lists
    // it; once an id is known, only that call matches.
    if (const auto& e = state.lastEndedCall; e && !noted.contains(e->id) &&
                                             e->direction == types::CallDirection::outgoing &&
                                             (!run->callId || run->callId == e->id))
      run->outgoingEnded.resolve(*e);
  });
  TestCallWatcher::Parts watch;
  // Incoming calls are refused until the server has hung up on the outgoing one.
  watch.accept = [run](const call::CallInfo&) { return run->remoteHungUp; };
  watch.arrived = [setStage] {
    setStage(types::TestStage::sending, types::TestStage::waiting, types::TestStage::inCall);
  };
  watch.stats = parts.stats;
  watch.timers = parts.timers;
  watch.now = parts.now;
  TestCallWatcher watcher(std::move(watch));
  const std::function<void()> releaseWatch =
      parts.listen([&watcher](const call::PhoneState& state) { watcher.onPhoneState(state); });
  watcher.start(parts.phone());
  // Taken before dialling, so the delay published later includes the outgoing call as well as the
  // wait for the call back.
  const QDateTime startedAt = parts.now();
  platform::Timer dialWait = parts.timers->singleShot(
      kTestDialEndWait, [run] { run->outgoingEnded.resolve(std::optional<call::CallInfo>()); });
  // A failure is caught as an outcome so that the clean-up below runs before it is rethrown.
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<bool> dialling = platform::stepOrNote([&] { return parts.dial(code); }, "notify.readiness",
                                                      "the test dial failed; the wait below tells");
    co_await std::move(dialling);
    const std::optional<call::CallInfo> ended = co_await run->outgoingEnded;
    dialWait.cancel();
    // An ended call without a reason counts as failed; none is kept for the case where no call
    // ended in time.
    const std::optional<types::CallEndReason> reason =
        ended ? ended->endReason.value_or(types::CallEndReason::failed) : std::optional<types::CallEndReason>();
    const std::optional<TestCallResult> outcome = featureCodeCallOutcome(reason, parts.phone().error.has_value());
    if (outcome) {
      finish(*outcome);
      if (outcome->verdict && parts.refresh) {
        QCoro::Task<void> refreshing = parts.refresh();
        co_await std::move(refreshing);
      }
    } else {
      // Must precede recheck: the call back may already be in the last state, refused while this
      // flag was false.
      run->remoteHungUp = true;
      setStage(types::TestStage::sending, types::TestStage::sending, types::TestStage::waiting);
      watcher.recheck();
      QCoro::Task<bool> waiting = watcher.waitIncoming(kTestCallBackWait);
      TestCallResult result;
      if (co_await std::move(waiting)) {
        const QDateTime arrival = watcher.arrivedAt().value_or(parts.now());
        // A start at 10:00:00.000 and an arrival at 10:00:04.250 give 4250; a clock set back gives
        // 0, not a negative delay.
        result.pushDelayMs = std::max<qint64>(0, startedAt.msecsTo(arrival));
        // The call has come, so zero skips the first wait and only its end is awaited, up to 120
        // s.
        QCoro::Task<types::TestCallVerdict> judging = watcher.verdict(platform::Millis(0));
        result.verdict = co_await std::move(judging);
      } else {
        result.verdict = types::TestCallVerdict::notReceived;
      }
      finish(result);
      if (parts.refresh) {
        QCoro::Task<void> refreshing = parts.refresh();
        co_await std::move(refreshing);
      }
    }
  });
  const platform::Outcome<void> ran = co_await std::move(running);
  dialWait.cancel();
  watcher.dispose();
  // The listener holds the watcher by reference, so it is released before the watcher leaves
  // scope.
  releaseWatch();
  release();
  if (!ran) std::rethrow_exception(ran.failure());
}

}  // namespace tarn::notify
