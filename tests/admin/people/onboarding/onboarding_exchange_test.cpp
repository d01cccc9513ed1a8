// Onboarding links, single sign-on and Duo against the stand-in server: a link from outside asks
// the user first and reaches the server only once confirmed; a good link then signs the user in,
// an expired, used or unknown one shows its failure and stores nothing; the browser
// sign-ins open the server's address (through an injected launcher) and the velk:// return
// link completes them.
#include "app/auth/links/onboarding_links.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/ui/external_sign_in.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "tests/admin/people/onboarding/link_test_router.h"
#include "tests/platform/router/fake_root_view.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::followInBrowser;
using tarn::test::runTask;
using tarn::test::waitUntil;
using types::OnboardingFailureKind;

namespace {

const QString kGood = QStringLiteral("velka_DemoOnboardGood0000001f627");
const QString kUsed = QStringLiteral("velka_DemoOnboardUsed00000002cdbb");
const QString kExpired = QStringLiteral("velka_DemoOnboardOld00000000304e4");

class OnboardingExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)c.read(onboardingLinkHandlerProvider);
    runTask(auth.start());
    router.go(QStringLiteral("/home"));
    screen.setExternalSignIn(&external);
    // The user says yes to every question a link asks, a moment after it is asked (the tests
    // of the question itself turn this off).
    confirmer = c.listen(onboardingExchangeProvider, [this](const OnboardingExchangeState& state) {
      if (state.confirmation && autoConfirm)
        QTimer::singleShot(0, &router, [this] { c.readNotifier(onboardingExchangeProvider).answerConfirmation(true); });
    });
  }
  int exchangesSent() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange";
    return n;
  }
  std::optional<OnboardingConfirmation> question() { return c.read(onboardingExchangeProvider).confirmation; }
  QString onboardLink(const QString& token) {
    return QStringLiteral("velk://onboard?server=%1&token=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())), token);
  }
  void open(const QString& text) { listener(QUrl(text)); }
  // A request to the stand-in after a step: what the step sent came first and has its answer,
  // which the app has taken in once nothing is due.
  void roundTrip() {
    server.plain("GET", QStringLiteral("/api/v1/version"));
    test::drainEvents();
  }
  bool storedNothing() {
    return services.accountList().accounts.isEmpty() && !runTask(auth::SessionStore::load(services.accountStore()));
  }

  test::DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  auth::AuthController auth{services};
  platform::Router router{linkTestRouterOptions()};
  test::FakeRootView view{true};  // the window's root view, drawing whenever asked
  LinkListener listener;
  // The browser sign-ins: what the launcher was asked to open.
  QList<QUrl> opened;
  auth::ExternalSignIn external{auth, QStringLiteral("1.2.3"), [this](const QUrl& u) {
                                  opened.append(u);
                                  return true;
                                }};
  auth::SignInScreenState screen{auth, services};
  std::vector<platform::Override> overrides() {
    return {
        core::accountServicesProvider.overrideWithValue(&services),
        auth::authControllerProvider.overrideWithValue(&auth),
        linkRouterProvider.overrideWithValue(&router),
        platform::rootViewProvider.overrideWithValue(QPointer<platform::RootView>(&view)),
        onboardingClientProvider.overrideWithValue(QStringLiteral("TarnPhone/1.2.3 (Linux)")),
        incomingLinksProvider.overrideWithValue([this](LinkListener l) {
          listener = std::move(l);
          return std::function<void()>([] {});
        }),
    };
  }
  platform::ProviderContainer c{overrides()};
  bool autoConfirm = true;
  platform::Subscription confirmer;
};

}  // namespace

TEST_F(OnboardingExchangeTest, AGoodLinkSignsTheUserIn) {
  std::vector<LinkSignInView> views;
  auto sub = c.listen(linkSignInViewProvider, [&](const LinkSignInView& v) { views.push_back(v); });
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
  EXPECT_EQ(auth.state(), auth::AuthState(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  EXPECT_EQ(services.serverBaseUrl(), server.baseUrl());
  ASSERT_EQ(services.accountList().accounts.size(), 1);
  EXPECT_EQ(services.accountList().accounts.first().login, "demo@example.com");
  EXPECT_TRUE(runTask(auth::SessionStore::load(services.accountStore())));
  // Busy with the server's host while it ran, then idle without a failure.
  ASSERT_FALSE(views.empty());
  EXPECT_TRUE(views.front().busy);
  EXPECT_EQ(views.front().server, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_EQ(router.location(), "/home");  // deviceReady does not navigate
  // What the server was sent.
  QJsonObject body;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange")
      body = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body, (QJsonObject{{"token", kGood}, {"client", "TarnPhone/1.2.3 (Linux)"}}));
}

TEST_F(OnboardingExchangeTest, RefusedLinksShowTheirFailureAndStoreNothing) {
  const QString unknown = auth::EnrolmentCode::compose(QStringLiteral("NobodyIssuedThisCode1"));
  const struct {
    QString token;
    OnboardingFailureKind kind;
    QString code;
  } cases[] = {
      {kExpired, OnboardingFailureKind::tokenInvalid, QStringLiteral("VELK-ONBOARDING-TOKEN-EXPIRED")},
      {kUsed, OnboardingFailureKind::tokenUsedUp, QStringLiteral("VELK-ONBOARDING-TOKEN-USED")},
      {unknown, OnboardingFailureKind::tokenInvalid, QStringLiteral("VELK-ONBOARDING-TOKEN-INVALID")},
  };
  for (const auto& k : cases) {
    router.go(QStringLiteral("/home"));
    open(onboardLink(k.token));
    ASSERT_TRUE(waitUntil([&] { return c.read(linkSignInFailureProvider).has_value(); })) << k.code.toStdString();
    EXPECT_EQ(*c.read(linkSignInFailureProvider), (OnboardingFailure{k.kind, k.code}));
    EXPECT_EQ(c.read(linkSignInViewProvider).failure, c.read(linkSignInFailureProvider));
    EXPECT_FALSE(c.read(linkSignInViewProvider).busy);
    EXPECT_EQ(router.location(), "/login");
    EXPECT_TRUE(storedNothing());
    EXPECT_EQ(auth.state(), auth::AuthState(auth::AuthSignedOut{}));
    clearHolder(c, linkSignInFailureProvider);
  }
}

TEST_F(OnboardingExchangeTest, AServerThatIsNotVelkAndOneThatFailsGiveTheirKinds) {
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/auth/onboarding/exchange"},
                              {"status", 404},
                              {"body", QJsonObject{{"code", "VELK-ROUTE-NOT-FOUND"}}}});
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return c.read(linkSignInFailureProvider).has_value(); }));
  EXPECT_EQ(c.read(linkSignInFailureProvider)->kind, OnboardingFailureKind::notTarnServer);
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"status", 503}});
  open(onboardLink(kUsed));
  ASSERT_TRUE(waitUntil([&] {
    return c.read(linkSignInFailureProvider) &&
           c.read(linkSignInFailureProvider)->kind == OnboardingFailureKind::server;
  }));
  EXPECT_TRUE(storedNothing());
}

TEST_F(OnboardingExchangeTest, TwoOnboardLinksTogetherTheSecondIsIgnoredWhileTheFirstRuns) {
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"mode", "delay"}, {"delay_ms", 300}});
  const QString second = onboardLink(kUsed);
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood)));
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(second));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
  EXPECT_EQ(c.read(linkSignInFailureProvider), std::nullopt);  // the used link never reached the server
  int exchanges = 0;
  for (const QJsonValue& v : server.requests())
    exchanges += v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange";
  EXPECT_EQ(exchanges, 1);
}

TEST_F(OnboardingExchangeTest, ALinkTurnedAwayWhileAnotherRunsLeavesThatLinksProgressView) {
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"mode", "delay"}, {"delay_ms", 400}});
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood)));
  c.readNotifier(pendingOnboardingLinksProvider)
      .add(QUrl("velk://onboard?server=https%3A%2F%2Fother.example.com&token=" + kUsed));
  ASSERT_TRUE(waitUntil([&] { return c.read(pendingOnboardingLinksProvider).isEmpty(); }));
  test::spin();
  ASSERT_TRUE(c.read(onboardingExchangeProvider).busy);
  EXPECT_EQ(c.read(linkSignInViewProvider), (LinkSignInView{true, QStringLiteral("127.0.0.1"), std::nullopt}));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});
}

TEST_F(OnboardingExchangeTest, DisposingTheContainerWhileAnExchangeRunsTouchesNothingAfterwards) {
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"mode", "delay"}, {"delay_ms", 400}});
  auto other = std::make_unique<platform::ProviderContainer>(overrides());
  (void)other->read(onboardingLinkHandlerProvider);
  platform::Subscription yes = other->listen(onboardingExchangeProvider, [&](const OnboardingExchangeState& state) {
    if (state.confirmation)
      QTimer::singleShot(0, &router, [&] { other->readNotifier(onboardingExchangeProvider).answerConfirmation(true); });
  });
  test::spin();
  other->readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood)));
  ASSERT_TRUE(waitUntil(
      [&] { return other->read(linkSignInViewProvider).busy && other->read(onboardingExchangeProvider).busy; }));
  yes = {};
  other.reset();
  // The held answer comes back to the exchange of a container already gone.
  ASSERT_TRUE(waitUntil([] { return platform::requestsInFlight() == 0; }));
  roundTrip();
  EXPECT_EQ(router.location(), "/home");
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
  EXPECT_TRUE(storedNothing());
}

TEST_F(OnboardingExchangeTest, SingleSignOnOpensTheServersAddressAndTheReturnLinkSignsIn) {
  screen.serverField()->setText(server.baseUrl());
  EXPECT_TRUE(runTask(screen.browser()->beginSso()));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.first().toString().startsWith(server.baseUrl() + "/_test/sso/authorize?state="));
  EXPECT_TRUE(screen.browser()->ssoWaiting());
  const QUrl back = followInBrowser(opened.first());
  ASSERT_EQ(back.scheme(), "velk");
  EXPECT_TRUE(runTask(external.handleSsoReturn(back)));
  EXPECT_EQ(auth.state(), auth::AuthState(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  EXPECT_FALSE(screen.browser()->ssoWaiting());
  EXPECT_FALSE(screen.browser()->ssoFailed());
}

TEST_F(OnboardingExchangeTest, DuoIsOfferedWhenTheServerAsksAndItsReturnLinkSignsIn) {
  server.setState(QJsonObject{{"auth.duo.demo@example.com", true}});
  screen.serverField()->setText(server.baseUrl());
  screen.setEmail(QStringLiteral("demo@example.com"));
  screen.setPassword(QStringLiteral("demo"));
  EXPECT_FALSE(screen.browser()->duoOffered());
  EXPECT_FALSE(runTask(screen.signIn()));
  EXPECT_EQ(screen.errorKey(), "app.auth.error.duo_required");
  EXPECT_TRUE(screen.browser()->duoOffered());
  EXPECT_TRUE(runTask(screen.browser()->beginDuo()));
  EXPECT_TRUE(screen.browser()->duoWaiting());
  EXPECT_FALSE(screen.browser()->duoOffered());
  EXPECT_TRUE(screen.password().isEmpty());
  ASSERT_EQ(opened.size(), 1);
  const QUrl back = followInBrowser(opened.first());
  ASSERT_EQ(back.host(), "duo");
  EXPECT_TRUE(runTask(external.handleDuoReturn(back)));
  EXPECT_EQ(auth.state(), auth::AuthState(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
}

TEST_F(OnboardingExchangeTest, AStartReplyThatPointsTheBrowserAtAnythingButTheWebIsRefused) {
  for (const char* address :
       {"http://idp.example.com/authorize", "wss://idp.example.com/authorize", "ws://localhost/authorize",
        "ws://127.0.0.1/authorize", "ftp://idp.example.com/authorize", "file:///etc/passwd"}) {
    server.setRoute(QJsonObject{{"method", "POST"},
                                {"path", "/api/v1/auth/oidc/start"},
                                {"status", 200},
                                {"body", QJsonObject{{"authorization_url", address}, {"binding", "b"}}}});
    screen.serverField()->setText(server.baseUrl());
    EXPECT_FALSE(runTask(screen.browser()->beginSso())) << address;
    EXPECT_TRUE(opened.isEmpty()) << address;
    EXPECT_EQ(screen.errorKey(), "app.auth.error.server") << address;
    EXPECT_FALSE(screen.busy());
  }
}

TEST_F(OnboardingExchangeTest, ABrowserThatDoesNotOpenOrFailsOddlyLeavesTheFormUsableWithAnError) {
  server.setState(QJsonObject{{"auth.duo.demo@example.com", true}});
  auth::ExternalSignIn noBrowser{auth, QStringLiteral("1.2.3"), [](const QUrl&) { return false; }};
  auth::ExternalSignIn brokenBrowser{auth, QStringLiteral("1.2.3"),
                                     [](const QUrl&) -> bool { throw std::runtime_error("the launcher broke"); }};
  screen.serverField()->setText(server.baseUrl());
  screen.setEmail(QStringLiteral("demo@example.com"));
  screen.setPassword(QStringLiteral("demo"));
  EXPECT_FALSE(runTask(screen.signIn()));
  ASSERT_TRUE(screen.browser()->duoOffered());
  screen.setExternalSignIn(&noBrowser);
  EXPECT_FALSE(runTask(screen.browser()->beginDuo()));
  EXPECT_EQ(screen.errorKey(), "app.auth.error.duo_unavailable");
  EXPECT_FALSE(screen.browser()->duoWaiting());
  EXPECT_FALSE(screen.busy());
  // An error that is not a sign-in failure: a generic error, and the form is not left busy.
  screen.setExternalSignIn(&brokenBrowser);
  for (bool duo : {true, false}) {
    EXPECT_FALSE(runTask(duo ? screen.browser()->beginDuo() : screen.browser()->beginSso())) << duo;
    EXPECT_EQ(screen.errorKey(), "app.auth.error.server") << duo;
    EXPECT_FALSE(screen.busy()) << duo;
  }
}

TEST_F(OnboardingExchangeTest, AWaitingBrowserSignInCanBeGivenUpOrStartedAgainAndAClearedFormDropsIt) {
  server.setState(QJsonObject{{"auth.duo.demo@example.com", true}});
  screen.serverField()->setText(server.baseUrl());
  screen.setEmail(QStringLiteral("demo@example.com"));
  screen.setPassword(QStringLiteral("demo"));
  EXPECT_FALSE(runTask(screen.signIn()));
  ASSERT_TRUE(runTask(screen.browser()->beginDuo()));
  const QUrl firstBack = followInBrowser(opened.first());
  // The browser was closed: the user gives the attempt up, and its late link no longer counts.
  screen.browser()->cancelDuo();
  EXPECT_FALSE(screen.browser()->duoWaiting());
  EXPECT_TRUE(screen.browser()->duoOffered());
  EXPECT_FALSE(runTask(external.handleDuoReturn(firstBack)));
  EXPECT_FALSE(runTask(screen.browser()->beginDuo()));  // the password went with the first prompt
  screen.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(runTask(screen.browser()->beginDuo()));
  EXPECT_EQ(opened.size(), 2);
  // Clearing the form (a sign-out, another account) drops the waiting attempts.
  EXPECT_TRUE(runTask(screen.browser()->beginSso()));
  ASSERT_TRUE(screen.browser()->ssoWaiting());
  const QUrl ssoBack = followInBrowser(opened.last());
  screen.clearCredentials();
  EXPECT_FALSE(screen.browser()->ssoWaiting());
  EXPECT_FALSE(screen.browser()->duoWaiting());
  EXPECT_FALSE(runTask(external.handleSsoReturn(ssoBack)));
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
}

TEST_F(OnboardingExchangeTest, ALinkFromOutsideAsksFirstAndSignsInOnlyOnceConfirmed) {
  autoConfirm = false;
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return question().has_value(); }));
  EXPECT_EQ(*question(),
            (OnboardingConfirmation{QStringLiteral("app.linksignin.confirm_message"), QStringLiteral("127.0.0.1")}));
  // Nothing has reached the server, nothing is stored, and the screen shows the link's view.
  roundTrip();
  EXPECT_EQ(exchangesSent(), 0);
  EXPECT_TRUE(storedNothing());
  EXPECT_EQ(auth.state(), auth::AuthState(auth::AuthSignedOut{}));
  EXPECT_FALSE(c.read(onboardingExchangeProvider).busy);
  EXPECT_EQ(c.read(linkSignInViewProvider), (LinkSignInView{true, QStringLiteral("127.0.0.1"), std::nullopt}));
  // Yes: the exchange runs and signs in.
  EXPECT_TRUE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));
  EXPECT_FALSE(question());
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
  EXPECT_EQ(exchangesSent(), 1);
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});
  EXPECT_FALSE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));  // none waits
}

TEST_F(OnboardingExchangeTest, CancellingTheQuestionSignsNothingInAndTheLinkMayComeAgain) {
  autoConfirm = false;
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return question().has_value(); }));
  EXPECT_TRUE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(false));
  ASSERT_TRUE(waitUntil([&] { return !c.read(linkSignInViewProvider).busy; }));
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});  // no failure banner either
  EXPECT_EQ(router.location(), "/home");
  roundTrip();
  EXPECT_EQ(exchangesSent(), 0);
  EXPECT_TRUE(storedNothing());
  // Declined, the link is not remembered as handled: opened again (after the queue's repeat
  // window), it asks again. Another screen resetting the exchange takes the question away as a "no".
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood) + "&again=1"));
  ASSERT_TRUE(waitUntil([&] { return question().has_value(); }));
  c.readNotifier(onboardingExchangeProvider).resetScanState();
  ASSERT_TRUE(waitUntil([&] { return !c.read(linkSignInViewProvider).busy; }));
  EXPECT_FALSE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood) + "&again=2"));
  ASSERT_TRUE(waitUntil([&] { return question().has_value(); }));
  EXPECT_TRUE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
}

TEST_F(OnboardingExchangeTest, WhatTheExchangeAnswersBeforeAndAfterTheQuestion) {
  autoConfirm = false;
  auto& exchange = c.readNotifier(onboardingExchangeProvider);
  const struct {
    QString link;
    bool confirmed;
    OnboardingOutcome outcome;
    bool asks;
  } cases[] = {
      // A link that would sign in or set the server asks; a malformed one fails at once.
      {onboardLink(kGood), false, OnboardingOutcome::needsConfirmation, true},
      {QStringLiteral("velk://onboard?server=pbx.example.com&token=nonsense"), false, OnboardingOutcome::failed, false},
      {QStringLiteral("velk://signin?server=") + QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())), false,
       OnboardingOutcome::needsConfirmation, true},
      {QStringLiteral("velk://signin?server=") + QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())), true,
       OnboardingOutcome::signInInvited, false},
      {onboardLink(kUsed), true, OnboardingOutcome::failed, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.link.toStdString());
    EXPECT_EQ(runTask(exchange.exchange(QUrl(k.link), k.confirmed)), k.outcome);
    EXPECT_EQ(question().has_value(), k.asks);
    // While a question waits, every other link is turned away.
    if (k.asks) {
      EXPECT_EQ(runTask(exchange.exchange(QUrl(onboardLink(kUsed)), true)), OnboardingOutcome::ignored);
    }
    exchange.resetScanState();
  }
  EXPECT_EQ(exchangesSent(), 1);  // only the confirmed used link reached the server
  // With no screen to ask on, handleLink drops the link; it never answers needsConfirmation.
  const DialogContextGetter nowhere = []() -> QCoro::Task<QObject*> { co_return nullptr; };
  EXPECT_EQ(runTask(exchange.handleLink(QUrl(onboardLink(kGood)), nowhere)), OnboardingOutcome::ignored);
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_EQ(exchangesSent(), 1);
}

TEST_F(OnboardingExchangeTest, ASecondLinkWhileTheQuestionWaitsLeavesTheQuestion) {
  autoConfirm = false;
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return question().has_value(); }));
  open(QStringLiteral("velk://onboard?server=https%3A%2F%2Fother.example.com&token=") + kUsed);
  ASSERT_TRUE(waitUntil([&] { return c.read(pendingOnboardingLinksProvider).isEmpty(); }));
  roundTrip();
  ASSERT_TRUE(question().has_value());
  EXPECT_EQ(question()->server, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(c.read(linkSignInViewProvider), (LinkSignInView{true, QStringLiteral("127.0.0.1"), std::nullopt}));
  EXPECT_TRUE(c.readNotifier(onboardingExchangeProvider).answerConfirmation(true));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(auth.state()); }));
  EXPECT_EQ(exchangesSent(), 1);
}

TEST_F(OnboardingExchangeTest, DisposingTheContainerWhileTheQuestionWaitsTouchesNothingAfterwards) {
  autoConfirm = false;
  auto other = std::make_unique<platform::ProviderContainer>(overrides());
  (void)other->read(onboardingLinkHandlerProvider);
  test::spin();
  other->readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood)));
  ASSERT_TRUE(waitUntil([&] { return other->read(onboardingExchangeProvider).confirmation.has_value(); }));
  other.reset();
  roundTrip();
  EXPECT_EQ(router.location(), "/home");
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
  EXPECT_EQ(exchangesSent(), 0);
}

TEST_F(OnboardingExchangeTest, AnOnboardLinkNeverTakesTheSignedInAccountOrASlotOfAFullList) {
  int exchanges = 0;
  // Signed in: the link is left alone.
  runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  ASSERT_TRUE(auth::hasUserSession(auth.state()));
  const core::AccountList signedIn = services.accountList();
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return c.read(pendingOnboardingLinksProvider).isEmpty(); }));
  test::spin();
  EXPECT_EQ(exchangesSent(), exchanges);
  EXPECT_EQ(services.accountList(), signedIn);
  EXPECT_EQ(c.read(onboardingExchangeProvider), OnboardingExchangeState{});
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});
  // Signed out with eight saved accounts: none of them gives up its place.
  core::AccountList full;
  for (int i = 0; i < core::kMaxAccounts; ++i)
    full = full.upsert(core::SavedAccount{
        full.nextId(), QStringLiteral("https://pbx%1.example.com").arg(i), QStringLiteral("u%1").arg(i), {}});
  full = full.withActive(full.accounts.first().id, true);
  auth.signOutWith(auth::AuthException(auth::AuthFailureKind::sessionEnded));
  services.setAccountList(full);
  c.readNotifier(pendingOnboardingLinksProvider).add(QUrl(onboardLink(kGood) + "&again=1"));
  ASSERT_TRUE(waitUntil([&] { return c.read(pendingOnboardingLinksProvider).isEmpty(); }));
  test::spin();
  EXPECT_EQ(exchangesSent(), exchanges);
  EXPECT_EQ(services.accountList(), full);
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
  EXPECT_EQ(c.read(linkSignInViewProvider), LinkSignInView{});
}

TEST_F(OnboardingExchangeTest, AKeyStoreFailureEndsTheExchangeWithAFailureNotBusy) {
  keys->setWriteFault(core::VaultAttributes::primary(), core::MemoryKeyStore::Fault::fail);
  keys->setWriteFault(core::VaultAttributes::fallback(), core::MemoryKeyStore::Fault::fail);
  open(onboardLink(kGood));
  ASSERT_TRUE(waitUntil([&] { return c.read(linkSignInFailureProvider).has_value(); }));
  EXPECT_EQ(c.read(linkSignInFailureProvider)->kind, OnboardingFailureKind::server);
  EXPECT_FALSE(c.read(onboardingExchangeProvider).busy);
  EXPECT_FALSE(c.read(linkSignInViewProvider).busy);
  EXPECT_EQ(router.location(), "/login");
}

TEST_F(OnboardingExchangeTest, PasskeysAnswerUnavailable) {
  EXPECT_EQ(screen.passkey()->state(), "none");
  EXPECT_EQ(screen.passkey()->textKey(), "app.stepup.passkey_sign_in");
  runTask(screen.passkey()->runSignIn());
  EXPECT_EQ(screen.passkey()->state(), "disabled");
  EXPECT_EQ(screen.passkey()->textKey(), "app.stepup.passkey_sign_in_unavailable");
  EXPECT_FALSE(screen.passkey()->busy());
  EXPECT_FALSE(auth::isSignedIn(auth.state()));
}
