// The readiness notifier: what a refresh publishes on this desktop host, overlapping refreshes,
// a failed one, and judging again when the line's registration changes.
#include "app/notify/public/push_readiness.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/notify/public/last_push.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tarn::notify;
using namespace tarn::types;
using tarn::call::PhoneController;
using tarn::call::PhoneState;
using tarn::platform::Promise;
using tarn::platform::ProviderContainer;

namespace {

class TestAuth final : public tarn::auth::AuthStateSource {
 public:
  // One source serves the whole test process. The reader is installed once, on the first call, and
  // calls instance() itself, so it may run only after the static has been initialised. The object
  // is not deleted, which keeps the reader's pointer valid until the process ends.
  static TestAuth& instance() {
    static TestAuth* source = [] {
      auto* s = new TestAuth;
      tarn::auth::setAuthStateSourceReader(
          [](tarn::platform::Ref&) -> tarn::auth::AuthStateSource* { return &TestAuth::instance(); });
      return s;
    }();
    return *source;
  }
  const tarn::auth::AuthState& state() const override { return state_; }
  // Public so that the fixture can put it back; a change made in one test would otherwise be seen
  // by the next.
  tarn::auth::AuthState state_ = tarn::auth::AuthSignedIn{QStringLiteral("ann@example.com"), false, false};
};

class PushReadinessTest : public ::testing::Test {
 protected:
  // The probe captures this and uses gathered and pending, so both are declared before container
  // and are destroyed after it.
  PushReadinessTest()
      : container({tarn::call::phoneControllerPartsProvider.overrideWithValue(parts()),
                   readinessProbeProvider.overrideWithValue(ReadinessProbe{[this]() -> QCoro::Task<ReadinessSignals> {
                     // Counts probes started, not finished: it goes up before any wait.
                     ++gathered;
                     // With nothing queued the probe answers at once. The signals are, in order,
                     // network, microphone, server and media path; the last two keep their
                     // defaults, which raise no issue while the line is registered.
                     if (pending.empty()) co_return ReadinessSignals{true, true};
                     Promise<ReadinessSignals> p = pending.front();
                     // Taken off the queue before the wait, so a refresh that starts meanwhile
                     // gets the next promise and not the same one.
                     pending.pop_front();
                     const ReadinessSignals s = co_await p;
                     co_return s;
                   }})}) {
    // Resets the shared source for each test. The first call also installs the reader.
    TestAuth::instance().state_ = tarn::auth::AuthSignedIn{QStringLiteral("ann@example.com"), false, false};
  }
  static PhoneController::Parts parts() {
    PhoneController::Parts p;
    // The tests set the phone's state themselves through setPhone(), so the controller is told not
    // to listen to sign-in.
    p.listenToSignIn = false;
    return p;
  }
  // Changes only these two fields of the current state. A setupFailure set earlier stays, and a
  // test that needs one sets it separately.
  void setPhone(PhoneSetup phase, RegistrationState reg) {
    PhoneState s = container.read(tarn::call::phoneControllerProvider);
    s.phase = phase;
    s.registration.state = reg;
    container.readNotifier(tarn::call::phoneControllerProvider).setState(s);
  }
  PushReadinessNotifier& notifier() { return container.readNotifier(pushReadinessProvider); }
  PushReadiness state() { return container.read(pushReadinessProvider); }
  // Needs a report: call it only after a refresh has published one. A check missing from the
  // report gives nullopt, which equals no status, so the comparing test fails.
  std::optional<CheckStatus> status(CheckId check) {
    // The copy must be named. Looping straight over state().report->checks would leave the loop
    // reading a temporary that is already destroyed.
    const PushReadiness s = state();
    for (const auto& c : s.report->checks)
      if (c.check == check) return c.status;
    return std::nullopt;
  }

  int gathered = 0;
  // Promises for the coming probes, first in, first out. A copy shares its outcome with the test's
  // own variable, so resolving that one resumes the probe.
  std::deque<Promise<ReadinessSignals>> pending;
  ProviderContainer container;
};

}  // namespace

TEST_F(PushReadinessTest, SignedInAndRegisteredTheServerCountsAsReachedWithoutARequest) {
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  tarn::test::runTask(notifier().refresh());
  ASSERT_TRUE(state().report);
  EXPECT_FALSE(state().checking);
  EXPECT_TRUE(state().checkedAt);
  // The queue was empty, so no signal spoke of the server; the registered line alone makes it
  // count as reached.
  EXPECT_EQ(state().inputs->serverReach, ServerReach::ok);
  EXPECT_FALSE(state().inputs->pushHealth);
  EXPECT_TRUE(state().report->issues.isEmpty());
  EXPECT_EQ(blockingIssueCount(state()), 0);

  // The server stopped answering while the line stays registered elsewhere.
  Promise<ReadinessSignals> gone;
  pending = {gone};
  QCoro::Task<void> checking = notifier().refresh();
  gone.resolve(ReadinessSignals{true, true, false});
  tarn::test::runTask(std::move(checking));
  // An explicit false from the probe outweighs the registration, while the line keeps its own
  // verdict.
  EXPECT_EQ(status(CheckId::server), CheckStatus::fail);
  EXPECT_EQ(status(CheckId::line), CheckStatus::ok);

  // Registered, but a call's media does not connect: not ready for calls.
  Promise<ReadinessSignals> noMedia;
  pending = {noMedia};
  QCoro::Task<void> probing = notifier().refresh();
  noMedia.resolve(ReadinessSignals{true, true, true, false});
  tarn::test::runTask(std::move(probing));
  EXPECT_EQ(status(CheckId::line), CheckStatus::ok);
  EXPECT_EQ(status(CheckId::mediaPath), CheckStatus::fail);
  // Line and server are fine here, so the one blocking issue is the media path.
  EXPECT_EQ(blockingIssueCount(state()), 1);

  setPhone(PhoneSetup::error, RegistrationState::unregistered);
  auto* phone = &container.readNotifier(tarn::call::phoneControllerProvider);
  PhoneState s = phone->state();
  s.setupFailure = SipSetupFailureKind::unreachable;
  phone->setState(s);
  // The queue is empty again, so the probe reports nothing wrong. What fails below comes from the
  // phone's state alone.
  tarn::test::runTask(notifier().refresh());
  EXPECT_EQ(state().inputs->serverReach, ServerReach::unreachable);
  EXPECT_EQ(status(CheckId::server), CheckStatus::fail);
  EXPECT_EQ(status(CheckId::line), CheckStatus::fail);
}

TEST_F(PushReadinessTest, TheLastPushReceivedIsJudgedByItsTime) {
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  tarn::test::runTask(notifier().refresh());
  // No push has been received, so the input stays empty instead of holding a made-up time.
  EXPECT_FALSE(state().inputs->lastPushAt);
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  container.readNotifier(lastPushProvider).setState(LastPushRecord{at, QStringLiteral("call"), {}, {}, {}});
  // The new push reaches the inputs through this refresh, which reads the last push again.
  tarn::test::runTask(notifier().refresh());
  EXPECT_EQ(state().inputs->lastPushAt, at);
}

TEST_F(PushReadinessTest, TheKeypadsLineRefreshChecksAgainOnlyOnceTheChecksHaveRun) {
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  // Never checked: the line refresh starts no check of its own.
  notifier().afterLineRefresh();
  // Checked without waiting, because a probe would have been counted as soon as it started.
  EXPECT_EQ(gathered, 0);
  EXPECT_FALSE(state().report);

  tarn::test::runTask(notifier().refresh());
  ASSERT_EQ(status(CheckId::server), CheckStatus::ok);
  // Checked before: it checks again and publishes what it finds.
  Promise<ReadinessSignals> gone;
  pending = {gone};
  notifier().afterLineRefresh();
  // One from the refresh above and one from this call, which has already started its probe and now
  // waits for the promise.
  EXPECT_EQ(gathered, 2);
  EXPECT_TRUE(state().checking);
  gone.resolve(ReadinessSignals{true, true, false});
  // afterLineRefresh() hands back no task to wait for, so the checking flag shows when it is done.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !state().checking; }));
  EXPECT_EQ(status(CheckId::server), CheckStatus::fail);
}

TEST_F(PushReadinessTest, OfTwoRefreshesBackToBackOnlyTheSecondPublishes) {
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  Promise<ReadinessSignals> first, second;
  pending = {first, second};
  // The calls take the promises in order: a waits for first, b for second.
  QCoro::Task<void> a = notifier().refresh();
  QCoro::Task<void> b = notifier().refresh();
  EXPECT_TRUE(state().checking);
  // The newer refresh is answered first. Its network signal is false and the older one's is true,
  // so a late publication by the older would be visible.
  second.resolve(ReadinessSignals{false, true});
  tarn::test::drainEvents();
  ASSERT_TRUE(state().report);
  // Checking ends with the newest refresh, although the older one is still waiting.
  EXPECT_FALSE(state().checking);
  EXPECT_EQ(state().inputs->networkUp, false);
  const QDateTime published = *state().checkedAt;
  first.resolve(ReadinessSignals{true, true});  // late: dropped
  tarn::test::drainEvents();
  EXPECT_EQ(state().inputs->networkUp, false);
  EXPECT_EQ(*state().checkedAt, published);
  // Both tasks run to their end here, so no coroutine is left waiting when the container is
  // destroyed.
  tarn::test::runTask(std::move(a));
  tarn::test::runTask(std::move(b));
}

TEST_F(PushReadinessTest, AFailedRefreshEndsCheckingAndKeepsTheReport) {
  // Publishes a first report, so there is something the failed refresh could wrongly replace.
  tarn::test::runTask(notifier().refresh());
  const ReadinessReport before = *state().report;
  Promise<ReadinessSignals> failing;
  pending = {failing};
  QCoro::Task<void> running = notifier().refresh();
  EXPECT_TRUE(state().checking);
  failing.reject(std::make_exception_ptr(std::runtime_error("no device list")));
  // The probe's error passes through refresh() to its caller; it is not swallowed.
  EXPECT_THROW(tarn::test::runTask(std::move(running)), std::runtime_error);
  EXPECT_FALSE(state().checking);
  EXPECT_EQ(*state().report, before);
}

TEST_F(PushReadinessTest, MicrophoneAndNetworkAsTheComputerReportsThem) {
  EXPECT_EQ(microphoneOf({QStringLiteral("audiooutput"), QStringLiteral("audioinput")}), true);
  EXPECT_EQ(microphoneOf({QStringLiteral("audiooutput")}), false);
  // An empty device list means unknown, whereas a list without an input means there is no
  // microphone.
  EXPECT_EQ(microphoneOf({}), std::nullopt);
  EXPECT_EQ(speakerOf({QStringLiteral("audioinput"), QStringLiteral("audiooutput")}), true);
  EXPECT_EQ(speakerOf({QStringLiteral("audioinput")}), false);
  EXPECT_EQ(speakerOf({}), std::nullopt);
  EXPECT_EQ(networkUpOf(QStringList{QStringLiteral("wifi")}), true);
  // Here an empty list does mean down. Only a missing list is unknown, unlike for the audio
  // devices above.
  EXPECT_EQ(networkUpOf(QStringList{}), false);
  EXPECT_EQ(networkUpOf(std::nullopt), std::nullopt);

  Promise<ReadinessSignals> unknown;
  pending = {unknown};
  QCoro::Task<void> running = notifier().refresh();
  unknown.resolve(ReadinessSignals{true, std::nullopt});
  tarn::test::runTask(std::move(running));
  // An unknown microphone stays unknown and is not judged as failed.
  EXPECT_EQ(status(CheckId::microphone), CheckStatus::unknown);
}

TEST_F(PushReadinessTest, ARegistrationChangeJudgesTheLineAgain) {
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  tarn::test::runTask(notifier().refresh());
  const int gatheredBefore = gathered;
  setPhone(PhoneSetup::ready, RegistrationState::failed);
  // Lets the reaction to the registration change run before its result is checked.
  tarn::test::drainEvents();
  EXPECT_EQ(status(CheckId::line), CheckStatus::fail);
  EXPECT_EQ(gathered, gatheredBefore);  // judged again from the same facts

  // Registered again with a blocking issue: a full refresh.
  setPhone(PhoneSetup::ready, RegistrationState::registered);
  // The failed line was the blocking issue, so the recovery starts a refresh by itself. No promise
  // is queued, so its probe answers at once.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return !state().checking && status(CheckId::line) == CheckStatus::ok; }));
  EXPECT_GT(gathered, gatheredBefore);

  // A change while a refresh runs is replayed by it.
  Promise<ReadinessSignals> slow;
  pending = {slow};
  QCoro::Task<void> running = notifier().refresh();
  // The change arrives while the probe is still waiting.
  setPhone(PhoneSetup::ready, RegistrationState::unregistered);
  slow.resolve(ReadinessSignals{true, true});
  tarn::test::runTask(std::move(running));
  // The probe's own signals were good, so this failure can only come from the phone's state being
  // judged again at the end of the refresh.
  EXPECT_EQ(status(CheckId::line), CheckStatus::fail);
}

// The test call is the mobile hosts': here a start, while idle or after a result, changes nothing.
TEST_F(PushReadinessTest, StartingATestCallOnTheDesktopChangesNothing) {
  tarn::test::runTask(notifier().refresh());
  // Taken after a finished refresh, so the comparison covers a state that already holds a report.
  const PushReadiness before = state();
  notifier().runTestCall();
  // Compares the state as a whole, so a change outside the test call's stage would show too.
  EXPECT_EQ(state(), before);
  EXPECT_EQ(state().testStage, tarn::types::TestStage::idle);
}
