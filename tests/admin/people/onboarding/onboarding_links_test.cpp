// The onboarding-link holders without a server: the queue's order and repeat window, the drain
// that waits for a known sign-in state, the sign-in link's invitation, the question's answer
// given before there is a window and a question with no window ever, the failure of a
// malformed link (kept until the next link starts), the link sign-in view, and a launch-link
// read that fails.
#include "app/auth/links/onboarding_links.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "tests/admin/people/onboarding/link_test_router.h"
#include "tests/platform/router/fake_root_view.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::spin;
using types::OnboardingFailureKind;

namespace {

// Runs the link holders with the outer edges swapped for controllable ones: a test router, a fake
// clock, a fake root view and a captured link listener. The container reads the other members
// through pointers and references, so it is declared last. Members are destroyed in reverse order,
// which means the container goes first, while everything it refers to still exists.
class OnboardingLinksTest : public ::testing::Test {
 protected:
  // Stands for a link arriving from the platform. The listener is filled in when the container
  // first builds the queue, so a test has to read the queue or the handler before calling this;
  // invoking an empty std::function throws.
  void open(const QString& text) { listener(QUrl(text)); }
  QList<QUrl> queued() { return c.read(pendingOnboardingLinksProvider); }
  void startAuth() {
    runTask(auth.start());
    spin();
  }
  std::optional<OnboardingConfirmation> question() { return c.read(onboardingExchangeProvider).confirmation; }
  // Passing nullptr puts the app in the state before its window exists, and passing the view later
  // makes the window appear in mid-test.
  void setView(platform::RootView* v) { c.readNotifier(platform::rootViewProvider).setState(v); }

  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  auth::AuthController auth{services};
  platform::Router router{linkTestRouterOptions()};
  platform::FakeClock clock;
  LinkListener listener;
  // The window's root view: it draws a frame whenever one is asked.
  test::FakeRootView view{true};
  platform::ProviderContainer c{{
      core::accountServicesProvider.overrideWithValue(&services),
      auth::authControllerProvider.overrideWithValue(&auth),
      linkRouterProvider.overrideWithValue(&router),
      core::clockProvider.overrideWithValue(&clock),
      core::timersProvider.overrideWithValue(&clock),
      platform::rootViewProvider.overrideWithValue(QPointer<platform::RootView>(&view)),
      incomingLinksProvider.overrideWithValue([this](LinkListener l) {
        // Keeps the queue's callback so that open() can call it. The function handed back is the
        // unsubscribe step and empties the callback again.
        listener = std::move(l);
        return std::function<void()>([this] { listener = {}; });
      }),
  }};
};

}  // namespace

// The handler provider is not read here, so nothing drains the queue and its content can be
// compared directly.
TEST_F(OnboardingLinksTest, TheQueueKeepsArrivalOrderAndDropsRepeatsAndOtherLinks) {
  (void)queued();
  // Reading the queue is what subscribes to incoming links; without this check a missing
  // subscription would surface as an exception in open().
  ASSERT_TRUE(listener);
  open("velk://signin?server=a.example.com");
  open("velk://onboard?server=b.example.com");
  open("velk://signin?server=a.example.com");  // again within 10 s
  open("velk://sso?code=c&state=s");
  // The host name "onboard" is not enough: with an https scheme the link is left out, as are the
  // sso link and the tel number around it.
  open("https://onboard.example.com/?server=x");
  open("tel:+15551234");
  EXPECT_EQ(queued(),
            (QList<QUrl>{QUrl("velk://signin?server=a.example.com"), QUrl("velk://onboard?server=b.example.com")}));
  // Fifteen seconds is past the ten-second repeat window, so the same sign-in link is accepted
  // again although its first copy still sits in the queue: two links become three.
  clock.advance(std::chrono::milliseconds(15'000));
  open("velk://signin?server=a.example.com");
  EXPECT_EQ(queued().size(), 3);
  EXPECT_EQ(queued().last(), QUrl("velk://signin?server=a.example.com"));
}

// With no handler running the links stay queued, so each step shows how the view is derived from
// the queue and the server holder together.
TEST_F(OnboardingLinksTest, TheViewIsBusyOnlyForQueuedOnboardLinks) {
  (void)queued();
  open("velk://signin?server=a.example.com");
  EXPECT_EQ(c.read(linkSignInViewProvider), (LinkSignInView{false, std::nullopt, std::nullopt}));
  open("velk://onboard?token=x");  // no server: busy without a server line
  EXPECT_EQ(c.read(linkSignInViewProvider), (LinkSignInView{true, std::nullopt, std::nullopt}));
  open("velk://onboard?server=https%3A%2F%2Fpbx.example.com%3A8443&token=y");
  // The second onboard link does name a server, but it does not fill the gap left by the first.
  EXPECT_EQ(c.read(linkSignInViewProvider).server, std::nullopt);  // the first onboard link counts
  // A server put in the holder shows up in the view even though the first queued onboard link
  // names none.
  c.readNotifier(linkSignInServerProvider).setState(QStringLiteral("held.example.com"));
  EXPECT_EQ(c.read(linkSignInViewProvider).server, QStringLiteral("held.example.com"));
  EXPECT_EQ(linkServerHost(QUrl("velk://onboard?server=https%3A%2F%2Fpbx.example.com%3A8443&token=y")),
            "pbx.example.com");
  EXPECT_EQ(linkServerHost(QUrl("velk://onboard?server=pbx.example.com")), "pbx.example.com");
  EXPECT_EQ(linkServerHost(QUrl("velk://onboard?token=y")), "");
}

// Follows one sign-in link through every stage: queued while the sign-in state is unknown, turned
// into a question once it is known, and applied after a yes.
TEST_F(OnboardingLinksTest, ALinkWaitsForAKnownSignInStateThenASignInLinkAsksAndInvites) {
  (void)c.read(onboardingLinkHandlerProvider);
  // Kept to prove below that showing the question does not already switch the server.
  const QString before = services.serverBaseUrl();
  open("velk://signin?server=http%3A%2F%2F127.0.0.1%3A9999");
  spin();
  EXPECT_EQ(queued().size(), 1);  // AuthUnknown: it stays queued
  EXPECT_FALSE(c.read(invitationAppliedProvider));
  router.go(QStringLiteral("/home"));  // a screen to ask on
  startAuth();
  // The server is named and stays unused until the user says yes.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(onboardingExchangeProvider).confirmation.has_value(); }));
  EXPECT_EQ(*c.read(onboardingExchangeProvider).confirmation,
            (OnboardingConfirmation{QStringLiteral("app.linksignin.server_message"), QStringLiteral("127.0.0.1")}));
  // Gives the handler a chance to run on without an answer, so that the two checks below would
  // catch it applying the link too early.
  spin();
  EXPECT_EQ(services.serverBaseUrl(), before);
  EXPECT_FALSE(c.read(invitationAppliedProvider));
  ASSERT_TRUE(test::waitUntil([&] { return c.readNotifier(onboardingExchangeProvider).answerConfirmation(true); }));
  ASSERT_TRUE(test::waitUntil([&] { return c.read(invitationAppliedProvider); }));
  EXPECT_TRUE(queued().isEmpty());
  EXPECT_EQ(services.serverBaseUrl(), "http://127.0.0.1:9999");
  // The test started from /home, so this shows that accepting the invitation moved the user to the
  // sign-in page.
  EXPECT_EQ(router.location(), "/login");
  EXPECT_EQ(c.read(linkSignInFailureProvider), std::nullopt);
  EXPECT_FALSE(c.read(linkSignInViewProvider).busy);
}

// The answer and the screen may arrive in either order. Here the yes comes first, is held while
// there is no root view, and takes effect once one is set.
TEST_F(OnboardingLinksTest, AnAnswerGivenBeforeTheWindowExistsIsKeptUntilTheLinkCanReadIt) {
  setView(nullptr);  // start-up: the question is up before the window is
  (void)c.read(onboardingLinkHandlerProvider);
  router.go(QStringLiteral("/login"));
  startAuth();
  open("velk://signin?server=http%3A%2F%2F127.0.0.1%3A9999");
  ASSERT_TRUE(test::waitUntil([&] { return question().has_value(); }));
  auto& exchange = c.readNotifier(onboardingExchangeProvider);
  // True means the answer was taken for the waiting question. The opposite answer two lines on
  // returns false and cannot overturn it.
  EXPECT_TRUE(exchange.answerConfirmation(true));
  EXPECT_EQ(question(), std::nullopt);               // off the screen at once
  EXPECT_FALSE(exchange.answerConfirmation(false));  // answered already
  // Another link meanwhile is turned away: the answered one goes first.
  open("velk://signin?server=http%3A%2F%2F127.0.0.1%3A9998");
  // Lets the second link be processed before the checks, so that a new question would have had
  // time to appear.
  test::drainEvents();
  EXPECT_EQ(question(), std::nullopt);
  EXPECT_FALSE(c.read(invitationAppliedProvider));  // it waits for a screen
  // The fake clock is not advanced in this test, so it is the arrival of the view that lets the
  // link go on, not the passing of time.
  setView(&view);
  ASSERT_TRUE(test::waitUntil([&] { return c.read(invitationAppliedProvider); }));
  // Port 9999 belongs to the answered link; 9998 would mean that the later link had replaced it.
  EXPECT_EQ(services.serverBaseUrl(), "http://127.0.0.1:9999");
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
}

// Covers the other end of the wait: with no window the question is withdrawn after a fixed number
// of frame periods, and the link counts as ignored rather than handled.
TEST_F(OnboardingLinksTest, WithNoWindowTheQuestionGoesAfterThirtyFramePeriodsAndTheLinkMayComeAgain) {
  setView(nullptr);
  (void)c.read(onboardingLinkHandlerProvider);
  router.go(QStringLiteral("/login"));
  startAuth();
  const QString link = QStringLiteral("velk://signin?server=http%3A%2F%2F127.0.0.1%3A9999");
  open(link);
  ASSERT_TRUE(test::waitUntil([&] { return question().has_value(); }));
  // Stops one period short of the limit: with thirty tries the loop makes 29 steps and the
  // question must still be up, then the single step after it removes the question. Events are
  // drained after each step so that whatever waits on the clock can resume before the next one.
  for (int i = 0; i < platform::kDialogContextTries - 1; ++i) {
    clock.advance(platform::kFramePeriod);
    test::drainEvents();
  }
  EXPECT_TRUE(question().has_value());
  clock.advance(platform::kFramePeriod);
  test::drainEvents();
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_FALSE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));  // nothing waits
  EXPECT_FALSE(c.read(invitationAppliedProvider));
  // Ignored, so not remembered as handled: once the queue takes it again it is asked again.
  clock.advance(std::chrono::milliseconds(11'000));
  // The view is back before the link is opened again, so this second question does not run into
  // the same limit.
  setView(&view);
  open(link);
  ASSERT_TRUE(test::waitUntil([&] { return question().has_value(); }));
  // Declined, so that the link's handling ends with the case rather than wait past it.
  EXPECT_TRUE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(false));
  test::drainEvents();
}

// Runs each kind of bad link through the same path and checks what it leaves behind: a failure
// kind, the sign-in page and no held server.
TEST_F(OnboardingLinksTest, AMalformedLinkFailsWithItsTextUntilTheNextLinkStarts) {
  (void)c.read(onboardingLinkHandlerProvider);
  startAuth();
  router.go(QStringLiteral("/home"));
  // A missing token gives badToken, while text that is not a code at all gives notOnboarding. The
  // last onboard case carries a composed code so that the server, which decodes to "bad host" with
  // a space, is what fails. The final case shows that a sign-in link has its server checked too.
  const struct {
    QString link;
    OnboardingFailureKind kind;
  } cases[] = {
      {QStringLiteral("velk://onboard?server=pbx.example.com&token=ABCD"), OnboardingFailureKind::notOnboarding},
      {QStringLiteral("velk://onboard?server=pbx.example.com&token=velka_K7dQ2mZp9LxWv4Rt8sYb0000"),
       OnboardingFailureKind::typo},
      {QStringLiteral("velk://onboard?server=pbx.example.com&token=velkq_K7dQ2mZp9LxWv4Rt8sYb0000"),
       OnboardingFailureKind::unsupportedVersion},
      {QStringLiteral("velk://onboard?server=pbx.example.com"), OnboardingFailureKind::badToken},
      {QStringLiteral("velk://onboard?server=bad%20host&token=") +
           auth::EnrolmentCode::compose(QStringLiteral("K7dQ2mZp9LxWv4Rt8sYb")),
       OnboardingFailureKind::badServer},
      {QStringLiteral("velk://signin?server=bad%20host"), OnboardingFailureKind::badServer},
  };
  // The links all differ, so the repeat window drops none of them although the clock stands still
  // during the loop.
  for (const auto& k : cases) {
    open(k.link);
    // The failure of the link before is gone as soon as this one starts.
    ASSERT_TRUE(test::waitUntil([&] { return c.read(linkSignInFailureProvider).has_value(); })) << k.link.toStdString();
    // The holder was cleared at the end of the previous round, so the failure compared here comes
    // from this link.
    EXPECT_EQ(c.read(linkSignInFailureProvider)->kind, k.kind) << k.link.toStdString();
    EXPECT_EQ(c.read(linkSignInViewProvider).failure, c.read(linkSignInFailureProvider));
    EXPECT_EQ(router.location(), "/login");
    // The server is held while a link is being worked on, and must be released on failure or the
    // view would go on naming it.
    EXPECT_EQ(c.read(linkSignInServerProvider), std::nullopt);
    // Leaves the sign-in page, so that the location check in the next round proves a fresh move to
    // /login.
    router.go(QStringLiteral("/home"));
    // Dismissing clears it; the next link starts from a clean banner.
    clearHolder(c, linkSignInFailureProvider);
  }
  // A failed link may be opened again at once (once the queue's window has passed).
  clock.advance(std::chrono::milliseconds(11'000));
  open(cases[0].link);
  EXPECT_TRUE(test::waitUntil([&] { return c.read(linkSignInFailureProvider).has_value(); }));
  // None of the links, the repeated one included, may have signed anyone in or left an account
  // behind.
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
  EXPECT_TRUE(services.accountList().accounts.isEmpty());
}

// Checks the order inside the start of a link: the old failure has to be gone by the time the new
// server is announced, or a listener would see both at once.
TEST_F(OnboardingLinksTest, ANewLinkClearsTheFailureLeftByAnEarlierOne) {
  (void)c.read(onboardingLinkHandlerProvider);
  startAuth();
  c.readNotifier(linkSignInFailureProvider)
      .setState(OnboardingFailure{OnboardingFailureKind::tokenInvalid, std::nullopt});
  std::vector<bool> failureWhenServerSet;
  auto sub = c.listen(linkSignInServerProvider, [&](const std::optional<QString>& s) {
    // Samples the failure holder at the very moment a server is set. Changes to no server are
    // skipped, so the list has one entry for each server set.
    if (s) failureWhenServerSet.push_back(c.read(linkSignInFailureProvider).has_value());
  });
  open("velk://onboard?server=pbx.example.com&token=nonsense");
  ASSERT_TRUE(
      test::waitUntil([&] { return c.read(linkSignInFailureProvider)->kind == OnboardingFailureKind::notOnboarding; }));
  // A single false: the server was set once, and the tokenInvalid failure planted above had
  // already been cleared.
  EXPECT_EQ(failureWhenServerSet, std::vector<bool>{false});
}

// Signing in is started first, so the sign-in state is known and disposal is the one thing that
// keeps the link in the queue.
TEST_F(OnboardingLinksTest, AfterDisposalADrainDoesNothing) {
  auto handler = c.read(onboardingLinkHandlerProvider);
  startAuth();
  handler->markDisposed();
  open("velk://signin?server=a.example.com");
  spin();
  // Called directly as well, because a drain that was already due can still reach a handler after
  // its disposal.
  handler->drain();
  EXPECT_EQ(queued().size(), 1);
  EXPECT_FALSE(c.read(invitationAppliedProvider));
}

// Checks the small helpers by themselves, with no link in flight.
TEST_F(OnboardingLinksTest, FlagsAndHolders) {
  EXPECT_FALSE(c.read(invitationAppliedProvider));
  EXPECT_TRUE(setFlagTrue(c, invitationAppliedProvider));
  EXPECT_TRUE(c.read(invitationAppliedProvider));
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  int changes = 0;
  auto sub = c.listen(linkSignInServerProvider, [&](const std::optional<QString>&) { ++changes; });
  clearHolder(c, linkSignInServerProvider);  // already none: nobody is told
  EXPECT_EQ(changes, 0);
  // Upper case makes no difference here: QUrl lowercases the scheme and the host when it parses
  // the text.
  EXPECT_TRUE(isOnboardingOrSignInLink(QUrl("VELK://SignIn?server=x")));
  EXPECT_FALSE(isOnboardingOrSignInLink(QUrl("velk://sso")));
  EXPECT_FALSE(isOnboardLink(QUrl("velk://signin")));
  // The launch-link read settles without a getter.
  EXPECT_TRUE(c.readNotifier(pendingOnboardingLinksProvider).launchLinkRead().isSettled());
}

// Uses its own container, because the fixture overrides no launch-link getter and this case needs
// one that fails.
TEST(OnboardingLaunchLink, AFailedLaunchLinkReadIsReportedAndTheQueueStillTakesLinks) {
  QStringList reports;
  // Records each report as the context, a colon and the error text, so that one string comparison
  // covers both where the error came from and what it says.
  auto previous = platform::setUnhandledErrorHook([&](std::exception_ptr e, const QString& context) {
    reports << context + QStringLiteral(": ") + platform::describeError(e);
  });
  LinkListener listener;
  // The getter contains no co_await or co_return, so it is a plain function that throws during the
  // call itself, before any task exists. The read has to cope with that as well as with a task
  // that fails later.
  platform::ProviderContainer c{{
      initialLinkGetterProvider.overrideWithValue(LaunchLinkGetter(
          []() -> QCoro::Task<std::optional<QUrl>> { throw std::runtime_error("no launch link here"); })),
      incomingLinksProvider.overrideWithValue([&listener](LinkListener l) {
        listener = std::move(l);
        return std::function<void()>([&listener] { listener = {}; });
      }),
  }};
  (void)c.read(pendingOnboardingLinksProvider);
  spin();
  // A failed read counts as settled too; code that waits for the launch link would otherwise wait
  // without end.
  EXPECT_TRUE(c.readNotifier(pendingOnboardingLinksProvider).launchLinkRead().isSettled());
  EXPECT_EQ(reports, QStringList{QStringLiteral("[link] launch link: no launch link here")});
  ASSERT_TRUE(listener);
  // The failed launch read must not have cost the queue its subscription: a link that arrives
  // while the app runs is still taken.
  listener(QUrl("velk://signin?server=a.example.com"));
  EXPECT_EQ(c.read(pendingOnboardingLinksProvider), QList<QUrl>{QUrl("velk://signin?server=a.example.com")});
  platform::setUnhandledErrorHook(previous);
}
