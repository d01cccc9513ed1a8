// The whole app against the stand-in server: the sign-in link fills the server, a wrong password
// shows its message, the demo account signs in to the home shell, sections switch, signing out
// lands on /login; links from outside, recovery codes and a second account.
#include "tests/shell/shell_e2e_fixture.h"

namespace {

// Stands in for the desktop's handlers: records every link the desktop was asked to open.
class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

}  // namespace

TEST_F(ShellEndToEnd, SignInSwitchSectionsAndSignOut) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return window->title() == "Velk Demo"; })) << window->title().toStdString();
  const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
  EXPECT_EQ(textOf("signin-server"), hostPort);
  EXPECT_EQ(textOf("signin-title"), "Sign in");
  screenshot("signin");

  // A wrong password: the message, and nothing stored.
  submitSignIn("demo@example.com", "wrong");
  QQuickItem* error = item("signin-error");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(
      waitUntil([&] { return error->property("message").toString() == "The e-mail or password is not correct."; }));
  EXPECT_EQ(location(), "/login");
  EXPECT_FALSE(stored("velk.accounts"));
  EXPECT_FALSE(stored("velk.server_url"));
  screenshot("signin-wrong-password");

  // The demo account.
  type("signin-password", "demo");
  EXPECT_FALSE(error->isVisible());
  click("signin-submit");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_NE(item("home-screen"), nullptr);
  ASSERT_NE(item("shell-section-calls"), nullptr);
  EXPECT_EQ(textOf("shell-account"), "demo@example.com");
  EXPECT_EQ(stored("velk.server_url"), server.baseUrl());
  // The state container sees the same sign-in.
  auto* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  EXPECT_TRUE(tarn::auth::hasUserSession(container->read(tarn::auth::authStateProvider)));
  EXPECT_EQ(container->read(tarn::core::serverBaseUrlProvider), server.baseUrl());
  screenshot("home-calls");

  click("shell-tab-messages");
  ASSERT_NE(item("shell-section-messages"), nullptr);
  EXPECT_EQ(textOf("shell-title"), "Messages");
  EXPECT_TRUE(waitUntil([&] { return stored("velk.last_shell_tab") == QStringLiteral("messages"); }));
  screenshot("home-messages");
  click("shell-tab-people");
  ASSERT_NE(item("shell-section-people"), nullptr);
  ASSERT_NE(item("shell-people-split"), nullptr);
  screenshot("home-people");

  // About and back.
  click("shell-about");
  ASSERT_TRUE(at("/about"));
  EXPECT_TRUE(textOf("about-version").startsWith("Version "));
  screenshot("about");
  click("page-back");
  ASSERT_TRUE(at("/home"));

  click("shell-sign-out");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_EQ(textOf("signin-server"), hostPort);  // the server stays for the next sign-in
  EXPECT_EQ(textOf("signin-password"), "");
  EXPECT_TRUE(waitUntil([&] { return !stored("velk.accounts") || !stored("velk.accounts")->contains("demo"); }));
  EXPECT_FALSE(stored("velk.acct.a1.session"));
  EXPECT_FALSE(stored("velk.session"));
}

TEST_F(ShellEndToEnd, TheLastSectionIsRememberedAcrossRuns) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  click("shell-tab-keypad");
  ASSERT_TRUE(waitUntil([&] { return stored("velk.last_shell_tab") == QStringLiteral("keypad"); }));
  // Wide enough: the recents stand beside the keypad.
  ASSERT_NE(item("shell-keypad-split"), nullptr);
  EXPECT_NE(item("keypad-recents"), nullptr);
  screenshot("home-keypad");

  // Next run on the same key store: still signed in, on the keypad section.
  engine = std::make_unique<QQmlApplicationEngine>();
  start({});
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_NE(item("shell-section-keypad"), nullptr);
}

TEST_F(ShellEndToEnd, LinksWhileRunning) {
  start({});
  ASSERT_TRUE(at("/login"));
  // A sign-in link handed over later fills the server field; a malformed one changes nothing.
  shell->navigation()->links().handleIncoming(signInLink(server.baseUrl()));
  ASSERT_NO_FATAL_FAILURE(confirmLinkQuestion());
  EXPECT_TRUE(waitUntil([&] { return textOf("signin-server") == QStringLiteral("127.0.0.1:%1").arg(server.port()); }));
  shell->navigation()->links().handleIncoming(QStringLiteral("velk://signin?server=bad%20host"));
  tarn::test::drainEvents();
  EXPECT_EQ(textOf("signin-server"), QStringLiteral("127.0.0.1:%1").arg(server.port()));
  // A dial link waits for the phone; a navigation link waits for the sign-in, then opens.
  shell->navigation()->links().handleIncoming(QStringLiteral("tel:+15550100"));
  EXPECT_EQ(shell->navigation()->links().pendingDials(), QStringList{"tel:+15550100"});
  shell->navigation()->links().handleIncoming(QStringLiteral("velk://about"));
  EXPECT_EQ(location(), "/login");
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/about")) << location().toStdString();
  EXPECT_TRUE(shell->router().canPop());
}

// A link opens its place above the pages a user would have walked through to it, whatever
// was open before, so going back by keyboard walks those pages down to home. (Narrow: a wide
// settings hub shows a detail page whose own back keys meet the hub's.)
TEST_F(ShellEndToEnd, ALinkOpensItsPlaceAboveItsNaturalParents) {
  start({signInLink(server.baseUrl())});
  window->resize(420, 800);
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(shell->navigation()->push("/about"));
  ASSERT_TRUE(at("/about"));
  const auto stack = [&] {
    QStringList paths;
    for (const tarn::platform::RouteMatch& m : shell->router().stack()) paths.append(m.location.path);
    return paths;
  };
  shell->navigation()->handleAppLink(QUrl(QStringLiteral("velk://readiness")));
  ASSERT_TRUE(at("/readiness"));
  EXPECT_EQ(stack(), (QStringList{"/home", "/settings", "/readiness"}));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_EQ(stack(), (QStringList{"/home", "/settings"}));
  ASSERT_TRUE(shown("settings-hub"));
  ASSERT_TRUE(settle());
  key(Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(at("/home")) << location().toStdString();
  EXPECT_EQ(stack(), QStringList{"/home"});
}

TEST_F(ShellEndToEnd, OnlyWebAddressesAndTheAppsOwnLinksAreOpenedOutside) {
  start({});
  const struct {
    const char* text;
    bool opened;
  } cases[] = {
      {"https://example.com/help", true},
      {"HTTP://example.com", true},
      {"velk://home?tab=calls", true},
      {"tel:+15550100", true},
      {"sip:alice@example.com", true},
      {"sips:alice@example.com", true},
      {"callto:bob", true},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"smb://server/share", false},
      {"ftp://example.com/x", false},
      {"mailto:someone@example.com", false},
      {"", false},
      {"   ", false},
      {"example.com/help", false},
      {"//example.com/help", false},
      {"https:/no-host", false},
      {"https://", false},
  };
  OpenedLinks desktop;
  const char* const schemes[] = {"http",       "https", "velk", "tel", "sip", "sips",  "callto",
                                 "javascript", "file",  "data", "smb", "ftp", "mailto"};
  for (const char* scheme : schemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
  for (const auto& c : cases) {
    const qsizetype before = desktop.links.size();
    EXPECT_EQ(shell->navigation()->openExternalLink(QString::fromUtf8(c.text)), c.opened) << c.text;
    EXPECT_EQ(desktop.links.size(), before + (c.opened ? 1 : 0)) << c.text;
  }
  for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(ShellEndToEnd, AMalformedServerAndAnUnreachableOneShowTheirMessages) {
  start({});
  ASSERT_TRUE(at("/login"));
  type("signin-server", "pbx example.com");
  submitSignIn("demo@example.com", "demo");
  EXPECT_TRUE(waitUntil([&] {
    QList<QQuickItem*> errors;
    collect(window->contentItem(), QStringLiteral("tarn-text-field-error"), errors);
    for (QQuickItem* e : errors)
      if (e->isVisible() && e->property("text").toString() == "The server address must not contain spaces.")
        return true;
    return false;
  }));
  screenshot("signin-bad-server");

  type("signin-server", "http://127.0.0.1:1");
  click("signin-submit");
  QQuickItem* error = item("signin-error");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    return error->property("message").toString() ==
           "The server cannot be reached. Check the address and your connection.";
  }));
  EXPECT_EQ(server.state().value("auth.login_count").toInt(), 0);
  // Nothing of an account is kept; the device-wide review record of the first start may be.
  EXPECT_FALSE(stored("velk.accounts"));
  EXPECT_FALSE(stored("velk.server_url"));
  EXPECT_FALSE(stored("velk.session"));
  EXPECT_FALSE(stored("velk.signin_method"));
}

TEST_F(ShellEndToEnd, RecoveryCodesFromTheTokenReplyAreShownOnceBeforeHome) {
  start({});
  ASSERT_TRUE(at("/login"));
  // Tokens the server issued (the signed-in app reads the profile with them), with codes added.
  const auto login = server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
  ASSERT_EQ(login.status, 200);
  tarn::auth::TokenReply reply =
      tarn::auth::TokenReply::fromJson(QJsonDocument::fromJson(login.body).object(), QDateTime::currentDateTimeUtc());
  reply.recoveryCodes = {QStringLiteral("1111-2222"), QStringLiteral("3333-4444")};
  tarn::test::runTask(shell->auth().completeSignIn(server.baseUrl(), QStringLiteral("demo@example.com"), reply));
  ASSERT_TRUE(at("/recovery")) << location().toStdString();
  EXPECT_EQ(textOf("recovery-code-0"), "1111-2222");
  EXPECT_EQ(textOf("recovery-code-1"), "3333-4444");
  screenshot("recovery");
  shell->navigation()->go("/home");  // the codes come first
  EXPECT_EQ(location(), "/recovery");
  click("recovery-done");
  ASSERT_TRUE(at("/home")) << location().toStdString();
}

TEST_F(ShellEndToEnd, AddingASecondAccountAndSwitchingBetweenThem) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  EXPECT_EQ(shell->accounts()->list().size(), 1);

  click("shell-add-account");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  // Cancelling goes back to the signed-in account; adding again continues.
  click("signin-cancel-add");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  EXPECT_EQ(shell->accounts()->list().size(), 1);
  click("shell-add-account");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  // The same account through another name of the same server counts as a second account.
  const QString other = QStringLiteral("http://localhost:%1").arg(server.port());
  type("signin-server", other);
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_EQ(shell->accounts()->list().size(), 2);
  EXPECT_TRUE(shell->accounts()->list().at(1).active);
  screenshot("home-two-accounts");

  const QString firstId = shell->accounts()->list().at(0).accountId;
  const QString secondId = shell->accounts()->list().at(1).accountId;
  // The chips read the model's roles: the selection follows the active account.
  ASSERT_NE(item("shell-account-" + firstId), nullptr);
  EXPECT_FALSE(item("shell-account-" + firstId)->property("selected").toBool());
  EXPECT_TRUE(item("shell-account-" + secondId)->property("selected").toBool());
  click("shell-account-" + firstId);
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->list().at(0).active; }));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* first = item("shell-account-" + firstId);
    QQuickItem* second = item("shell-account-" + secondId);
    return first && second && first->property("selected").toBool() && !second->property("selected").toBool();
  }));
  ASSERT_TRUE(at("/home")) << location().toStdString();
  EXPECT_EQ(shell->accounts()->serverDisplay(), QStringLiteral("127.0.0.1:%1").arg(server.port()));

  // Signing out of one account keeps the other one signed in.
  click("shell-sign-out");
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->list().size() == 1 && shell->accounts()->signedIn(); }));
  EXPECT_EQ(location(), "/home");
  EXPECT_EQ(shell->accounts()->serverDisplay(), QStringLiteral("localhost:%1").arg(server.port()));
  click("shell-sign-out");
  ASSERT_TRUE(at("/login"));
  EXPECT_EQ(shell->accounts()->list().size(), 0);
}

TEST(LaunchArguments, TheFirstDialOrAppLinkAndTheAutostartFlag) {
  using tarn::shell::parseLaunchArguments;
  const auto a =
      parseLaunchArguments({"--autostart", "not a link", "https://example.com", "tel:+15550100", "velk://home"});
  EXPECT_TRUE(a.autostart);
  EXPECT_EQ(a.initialLink, QStringLiteral("tel:+15550100"));
  const auto b = parseLaunchArguments({"VELK://signin?server=pbx.example.com"});
  EXPECT_FALSE(b.autostart);
  EXPECT_EQ(b.initialLink, QStringLiteral("VELK://signin?server=pbx.example.com"));
  EXPECT_FALSE(parseLaunchArguments({"--autostart"}).initialLink);
}

#include "shell_e2e_test.moc"
