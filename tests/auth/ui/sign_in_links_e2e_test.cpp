// The sign-in screen of the whole app against the stand-in server, offscreen: an onboarding link
// from outside first asks whether to sign in (confirm or cancel, by pointer or keyboard), on the
// window's root view also when it came with the launch, before the window; once
// confirmed, one that the server refuses shows the failure banner with its text until it is
// dismissed, and a good one shows the link progress view, then home; without a host that has
// passkeys no passkey button is offered; a form sign-in after a refused link shows no link progress.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-signin-*.png).
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include "app/auth/auth_controller.h"
#include "app/auth/links/link_sign_in_state.h"
#include "app/auth/links/onboarding_links.h"
#include "app/platform/router/root_view.h"
#include "app/platform/state/view_model.h"
#include "app/shell/links.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

class SignInLinksEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  SignInLinksEndToEnd() { shotPrefix = QStringLiteral("signin"); }
  void start(const QString& link) { launch({link}); }
  QString onboardLink(const QString& token) {
    return QStringLiteral("velk://onboard?server=%1&token=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())), token);
  }
  using SignInWindowTest::textOf;
  QString textOf(QQuickItem* i) { return i ? i->property("text").toString() : QString(); }
  // The launch link is in the queue when the window's root view is made: it came first.
  void expectTheLinkQueuedBeforeTheWindow() {
    afterStart = [] {
      tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
      ASSERT_NE(c, nullptr);
      EXPECT_NE(c->read(tarn::platform::rootViewProvider), nullptr);
      const QList<QUrl> queued = c->read(tarn::admin::pendingOnboardingLinksProvider);
      ASSERT_EQ(queued.size(), 1);
      EXPECT_TRUE(tarn::admin::isOnboardLink(queued.first()));
      EXPECT_EQ(c->read(tarn::admin::onboardingExchangeProvider).confirmation, std::nullopt);
    };
  }
  // The question a link from outside asks, on the window's root view, with the keyboard focus on
  // its cancel button.
  void expectTheQuestion() {
    QQuickItem* question = item("link-signin-question");
    ASSERT_NE(question, nullptr);
    tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
    ASSERT_NE(c, nullptr);
    auto* root = qobject_cast<QQuickItem*>(tarn::platform::rootViewContext(*c));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->window(), window);
    EXPECT_TRUE(root->isAncestorOf(question));
    EXPECT_TRUE(tarn::platform::rootViewOnScreen(*c));
    EXPECT_EQ(textOf(item("link-signin-title")), "Sign in with this link?");
    EXPECT_TRUE(textOf(item("link-signin-question-text")).contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(visibleItem(window->contentItem(), "signin-submit"), nullptr);  // instead of the form
    EXPECT_EQ(visibleItem(window->contentItem(), "link-signin-server"), nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(waitUntil([&] { return item("link-signin-cancel")->hasActiveFocus(); }));
  }
  int exchangesSent() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange";
    return n;
  }
};

}  // namespace

TEST_F(SignInLinksEndToEnd, ARefusedLinkShowsItsFailureUntilDismissed) {
  start(onboardLink(QStringLiteral("velka_DemoOnboardUsed00000002cdbb")));
  expectTheQuestion();
  // Confirmed by keyboard: Tab to the confirm button, then Return.
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return item("link-signin-confirm")->hasActiveFocus(); }));
  QTest::keyClick(window, Qt::Key_Return);
  QQuickItem* banner = item("link-signin-failed");
  ASSERT_NE(banner, nullptr);
  QQuickItem* text = nullptr;
  for (QQuickItem* c : banner->findChildren<QQuickItem*>())
    if (c->objectName() == u"tarn-notice-text") text = c;
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(textOf(text).contains(QStringLiteral("The link did not work")));
  EXPECT_TRUE(textOf(text).contains(QStringLiteral("already been used")));
  EXPECT_EQ(shell->router().location(), "/login");
  EXPECT_FALSE(shell->accounts()->signedIn());
  screenshot("link-failed");
  click("link-signin-dismiss");
  EXPECT_TRUE(gone("link-signin-failed"));
  // No host here offers passkeys: the screen offers none.
  EXPECT_EQ(visibleItem(window->contentItem(), "signin-passkey"), nullptr);
  screenshot("no-passkeys");
}

TEST_F(SignInLinksEndToEnd, AGoodLinkShowsItsProgressThenHome) {
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"mode", "delay"}, {"delay_ms", 1500}});
  expectTheLinkQueuedBeforeTheWindow();
  start(onboardLink(QStringLiteral("velka_DemoOnboardGood0000001f627")));
  QQuickItem* progress = item("link-signin-progress");
  ASSERT_NE(progress, nullptr);
  expectTheQuestion();
  screenshot("link-question");
  EXPECT_EQ(exchangesSent(), 0);
  click("link-signin-confirm");
  EXPECT_TRUE(gone("link-signin-question"));
  EXPECT_EQ(textOf(item("link-signin-title")), "Signing in with your link");
  EXPECT_EQ(textOf(item("link-signin-server")), QStringLiteral("Connecting to 127.0.0.1…"));
  EXPECT_EQ(visibleItem(window->contentItem(), "signin-submit"), nullptr);  // instead of the form
  screenshot("link-progress");
  EXPECT_TRUE(waitUntil([&] { return shell->router().location().startsWith(QStringLiteral("/home")); },
                        std::chrono::seconds(15)));
  EXPECT_TRUE(shell->accounts()->signedIn());
  EXPECT_EQ(shell->accounts()->loginName(), "demo@example.com");
}

TEST_F(SignInLinksEndToEnd, ALinkFromTheLaunchAsksOnTheWindowAndIsAnsweredByKeyboard) {
  expectTheLinkQueuedBeforeTheWindow();
  start(onboardLink(QStringLiteral("velka_DemoOnboardGood0000001f627")));
  expectTheQuestion();
  screenshots("launch-link-question");
  // Tab to the confirm button, then Space.
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return item("link-signin-confirm")->hasActiveFocus(); }));
  QTest::keyClick(window, Qt::Key_Space);
  EXPECT_TRUE(gone("link-signin-question"));
  EXPECT_TRUE(waitUntil([&] { return shell->router().location().startsWith(QStringLiteral("/home")); },
                        std::chrono::seconds(15)));
  EXPECT_TRUE(shell->accounts()->signedIn());
  EXPECT_EQ(exchangesSent(), 1);
}

TEST_F(SignInLinksEndToEnd, AFormSignInAfterARefusedLinkShowsNoLinkProgress) {
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/auth/onboarding/exchange"}, {"mode", "delay"}, {"delay_ms", 600}});
  start(onboardLink(QStringLiteral("velka_DemoOnboardUsed00000002cdbb")));
  tarn::admin::LinkSignInState links;
  links.start();
  ASSERT_TRUE(links.progressShown());
  ASSERT_TRUE(waitUntil([&] { return links.confirmationShown(); }));
  EXPECT_EQ(links.confirmationTextKey(), "app.linksignin.confirm_message");
  EXPECT_EQ(links.confirmationServer(), "127.0.0.1");
  links.confirm();
  EXPECT_FALSE(links.confirmationShown());
  ASSERT_TRUE(waitUntil([&] { return links.failureShown(); }));
  EXPECT_FALSE(links.progressShown());
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.serverField()->setText(server.baseUrl());
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(shell->accounts()->signedIn());
  EXPECT_FALSE(links.progressShown());
}

TEST_F(SignInLinksEndToEnd, CancellingTheQuestionByPointerOrKeyboardLeavesTheFormAndSignsNothingIn) {
  const QString link = onboardLink(QStringLiteral("velka_DemoOnboardGood0000001f627"));
  start(link);
  expectTheQuestion();
  click("link-signin-cancel");
  ASSERT_NE(item("signin-submit"), nullptr);
  EXPECT_TRUE(gone("link-signin-progress"));
  EXPECT_EQ(visibleItem(window->contentItem(), "link-signin-failed"), nullptr);
  // The same link again: asked again, and Escape cancels it.
  shell->navigation()->links().handleIncoming(link + "&again=1");
  expectTheQuestion();
  QTest::keyClick(window, Qt::Key_Escape);
  ASSERT_NE(item("signin-submit"), nullptr);
  // Return right away presses the cancel button, which has the focus; so does Space after
  // going to the confirm button and back.
  shell->navigation()->links().handleIncoming(link + "&again=2");
  expectTheQuestion();
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_NE(item("signin-submit"), nullptr);
  shell->navigation()->links().handleIncoming(link + "&again=3");
  expectTheQuestion();
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return item("link-signin-confirm")->hasActiveFocus(); }));
  QTest::keyClick(window, Qt::Key_Backtab);
  ASSERT_TRUE(waitUntil([&] { return item("link-signin-cancel")->hasActiveFocus(); }));
  QTest::keyClick(window, Qt::Key_Space);
  ASSERT_NE(item("signin-submit"), nullptr);
  tarn::test::drainEvents();  // what the key set off has run
  EXPECT_FALSE(shell->accounts()->signedIn());
  EXPECT_EQ(shell->router().location(), "/login");
  EXPECT_EQ(exchangesSent(), 0);
}
