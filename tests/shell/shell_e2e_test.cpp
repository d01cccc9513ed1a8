// The whole app against the stand-in server, offscreen, driven through the QML items by their
// object names: the sign-in link fills the server, a wrong password shows its message, the
// demo account signs in to the home shell, sections switch, and signing out lands on /login.
// Screenshots of each step go to /tmp, or TARN_SCREENSHOT_DIR (tarn-shell-*.png).
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlListReference>

#include <atomic>
#include <memory>

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/links/onboarding_links.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/update_check.h"
#include "app/core/history/recents_providers.h"
#include "app/core/identity/caller_identity.h"
#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"
#include "app/design/qml/overlay_objects.h"
#include "app/desktop/calls/headset_calls.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "app/platform/deviceauth/device_owner_auth.h"
#include "app/platform/http/http_client.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"
#include "app/registry/host_providers.h"
#include "app/shell/accessibility_host.h"
#include "app/shell/app_lock_view.h"
#include "app/shell/branding.h"
#include "app/shell/home_shell.h"
#include "app/shell/links.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

// Pages live in the visual tree under the router's view, not always among QObject children.
void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) collect(child, name, out);
}

class ShellEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  ShellEndToEnd() {
    shotPrefix = QStringLiteral("shell");
    // The lock screen asks for the account's password unless a test gives the computer's unlock.
    testOverrides = [] {
      return std::vector<tarn::platform::Override>{tarn::platform::deviceAuthServiceProvider.overrideWithValue(
          tarn::platform::DeviceAuthService{QStringLiteral("tarnphone"), QStringLiteral("/nonexistent")})};
    };
  }
  void start(const QStringList& arguments) {
    launch(arguments);
    ASSERT_NE(shell, nullptr);
  }
  void type(const QString& inputKey, const QString& text) {
    QQuickItem* input = item(inputKey);
    ASSERT_NE(input, nullptr) << inputKey.toStdString();
    input->setProperty("text", text);
  }
  // Only an enabled control is clicked here.
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    SignInWindowTest::click(name);
  }
  // The window is minimised and comes back, which the app lock acts on.
  void awayAndBack() {
    window->showMinimized();
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the app away"), [] {
      return tarn::platform::AppLifecycleHub::instance().current() == tarn::platform::AppLifecycle::hidden;
    }));
    window->showNormal();
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the app back"), [] {
      return tarn::platform::AppLifecycleHub::instance().current() == tarn::platform::AppLifecycle::resumed;
    }));
    window->requestActivate();
    ASSERT_TRUE(tarn::test::waitActive(window));
  }
  // Another window takes the focus and gives it back: the app was not away.
  static void focusElsewhereAndBack() {
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  }
  // The lock screen's failure line shows the refusal.
  bool lockFailureShown() {
    QQuickItem* f = visibleItem(window->contentItem(), "app-lock-failure");
    return f && f->property("message").toString() == "That did not work. Try again.";
  }
  // Fills the sign-in form and submits it.
  void submitSignIn(const QString& email, const QString& password) {
    type("signin-email", email);
    type("signin-password", password);
    click("signin-submit");
  }
  // Waits for the page transition (320 ms) to settle unless told otherwise.
  void screenshot(const char* name, std::chrono::milliseconds settle = std::chrono::milliseconds(450)) {
    SignInWindowTest::screenshot(QLatin1String(name), settle);
  }
  // Tabs through the window until the named item has the keyboard focus (at most 40 steps);
  // a hidden item of that name (the rail of a window just made narrow) does not count.
  bool tabTo(const QString& name) {
    for (int i = 0; i < 40; ++i) {
      const QQuickItem* f = window->activeFocusItem();
      if (f && f->objectName() == name && f->isVisible()) return true;
      key(Qt::Key_Tab);
    }
    return false;
  }
  std::optional<QString> stored(const QString& key) { return tarn::test::runTask(shell->secureStore().read(key)); }
  // tarn-shell-<stem>-<420|1440>-<light|dark>.png, then the light look at 1100 × 760 again.
  void screenshotsAtBothWidths(const char* stem) {
    auto& theme = tarn::design::TarnThemeQml::instance();
    for (const bool dark : {false, true}) {
      theme.setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 800);
        screenshot(QStringLiteral("%1-%2-%3")
                       .arg(QLatin1String(stem))
                       .arg(width)
                       .arg(dark ? "dark" : "light")
                       .toLatin1()
                       .constData(),
                   std::chrono::milliseconds(150));
      }
    }
    theme.setDark(false);
    window->resize(1100, 760);
  }
};

// Stands in for the desktop's handlers: records every link the desktop was asked to open.
class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

// The log lines written while alive.
class LogLines {
 public:
  LogLines() {
    lines_ = &collected_;
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (lines_) lines_->append(text);
      if (previous_) previous_(type, context, text);
    });
  }
  ~LogLines() {
    qInstallMessageHandler(previous_);
    lines_ = nullptr;
  }
  bool contains(const QString& part) const {
    for (const QString& line : collected_)
      if (line.contains(part)) return true;
    return false;
  }

 private:
  static inline QStringList* lines_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  QStringList collected_;
};

QString signInLink(const QString& server) {
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server);
  return QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded);
}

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

TEST_F(ShellEndToEnd, TheRootChainWrapsEveryPageInItsTenLayers) {
  start({});
  ASSERT_TRUE(at("/login"));
  QQuickItem* view = item("app-router-view");
  ASSERT_NE(view, nullptr);
  QStringList chain;
  for (QQuickItem* p = view->parentItem(); p; p = p->parentItem())
    if (p->objectName().startsWith("root-") || p->objectName() == "app-root") chain.prepend(p->objectName());
  EXPECT_EQ(chain, (QStringList{"app-root", "root-mandatory-update-gate", "root-admin-quick-actions-host",
                                "root-tap-origin-recorder", "root-tap-to-unfocus", "root-tray-host",
                                "root-observer-scope", "root-call-host", "root-in-app-notice-host", "root-body-host"}));
  // The outermost layer carries the overlay for toasts and notices.
  EXPECT_NE(visibleItem(item("app-root"), "tarn-overlay-layer"), nullptr);
}

// The window's first frame does not wait for the features' overlays: none is made when the start
// hands the window over, and all are once the window is up.
TEST_F(ShellEndToEnd, TheFeaturesOverlaysComeAfterTheFirstFrame) {
  const auto loaders = [](QQuickWindow* w) {
    const QQuickItem* layer = tarn::test::visibleItem(w->contentItem(), QStringLiteral("root-feature-overlays"));
    return layer ? int(layer->childItems().size()) - 1 : -1;  // less the repeater
  };
  afterStart = [&] {
    auto* w = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(tarn::shell::AppShell::instance()->windowShown());
    EXPECT_EQ(loaders(w), 0);
  };
  start({});
  ASSERT_TRUE(waitUntil([&] { return shell->windowShown(); }));
  EXPECT_GT(loaders(window), 0);
}

TEST_F(ShellEndToEnd, ANarrowWindowUsesTheBottomTabBar) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  window->resize(400, 760);
  screenshot("signin-narrow");
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_NE(item("shell-section-calls"), nullptr);
  screenshot("home-narrow");
  // Too narrow for the recents beside the keypad: the keypad page alone.
  click("shell-tab-keypad");
  ASSERT_NE(item("shell-keypad-page"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "keypad-recents"), nullptr);
  screenshot("home-keypad-narrow");
}

TEST_F(ShellEndToEnd, TheServersBrandingNamesTheWindowAndShowsItsLogo) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  ASSERT_TRUE(waitUntil([&] { return window->title() == "Velk Demo"; })) << window->title().toStdString();
  EXPECT_EQ(tarn::core::productNameOverride(), QStringLiteral("Velk Demo"));
  EXPECT_TRUE(shell->texts()->text("app.shell.section_unavailable").contains("Velk Demo"));
  QQuickItem* logo = item("brand-logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(waitUntil([&] { return logo->property("status").toInt() == 1; }));  // Image.Ready
  EXPECT_EQ(shell->texts()->brandLogoLabel(), "Velk Demo");
  screenshot("signin-branded");

  // A server without branding: the built-in name and the product mark again.
  server.setState({{"branding.mode", "none"}});
  shell->accountServices().setServerBaseUrl(QStringLiteral("http://localhost:%1").arg(server.port()));
  EXPECT_TRUE(waitUntil([&] { return window->title() == "TarnPhone"; })) << window->title().toStdString();
  EXPECT_EQ(tarn::core::productNameOverride(), std::nullopt);
  EXPECT_NE(item("brand-mark"), nullptr);
  EXPECT_TRUE(shell->texts()->text("app.shell.section_unavailable").contains("TarnPhone"));

  // A logo address that cannot be loaded: the image is tried, then the mark takes its place.
  tarn::shell::ServerBranding broken;
  broken.productName = QStringLiteral("Broken");
  broken.logoUrl = server.baseUrl() + QStringLiteral("/missing-logo.png");
  shell->texts()->setBranding(broken);
  EXPECT_EQ(window->title(), "Broken");
  EXPECT_EQ(visibleItem(window->contentItem(), "brand-mark"), nullptr);
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "brand-mark") != nullptr; }));
  EXPECT_EQ(visibleItem(window->contentItem(), "brand-logo"), nullptr);
}

TEST_F(ShellEndToEnd, ANewPageGrowsFromAPressOfTheLastFourSeconds) {
  tarn::platform::FakeClock clock;
  tarn::design::setDesignTimeForTesting(&clock, nullptr);
  const std::shared_ptr<void> restore(nullptr, [](void*) { tarn::design::setDesignTimeForTesting(nullptr, nullptr); });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  QQuickItem* view = item("app-router-view");
  QQuickItem* grow = item("page-grow-transition");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(grow, nullptr);
  EXPECT_TRUE(waitUntil([&] { return !grow->property("running").toBool(); }));  // the sign-in page has grown

  click("signin-about");
  ASSERT_TRUE(at("/about"));
  EXPECT_TRUE(grow->property("running").toBool());
  screenshot("about-growing", std::chrono::milliseconds(60));
  QVariantMap t = shell->navigation()->pageTransition(view, false);
  EXPECT_TRUE(t.value("animate").toBool());
  EXPECT_TRUE(t.value("fromPress").toBool());
  EXPECT_NEAR(t.value("originX").toDouble(), view->width() / 2, 1.0);  // the centred button
  EXPECT_DOUBLE_EQ(t.value("fromScale").toDouble(), 0.82);
  EXPECT_TRUE(waitUntil([&] { return !grow->property("running").toBool(); }));

  clock.advance(std::chrono::milliseconds(4001));
  t = shell->navigation()->pageTransition(view, false);
  EXPECT_FALSE(t.value("fromPress").toBool());
  EXPECT_DOUBLE_EQ(t.value("originY").toDouble(), view->height());  // the bottom centre
  EXPECT_FALSE(shell->navigation()->pageTransition(view, true).value("animate").toBool());
}

// The first page after the start-up splash is drawn as it is: no grow-in from a bare background.
TEST_F(ShellEndToEnd, TheSignInFormIsWhollyThereInItsFirstFrame) {
  start({});  // a sign-in link would ask first, and the form would come after the question
  ASSERT_TRUE(at("/login"));
  QQuickItem* form = item("signin-screen");
  ASSERT_NE(form, nullptr);
  QQuickItem* grow = item("page-grow-transition");
  ASSERT_NE(grow, nullptr);
  EXPECT_FALSE(grow->property("running").toBool());
  // The page the router view holds, not only the form inside it.
  for (QQuickItem* i = form; i && i->objectName() != "app-router-view"; i = i->parentItem()) {
    EXPECT_DOUBLE_EQ(i->opacity(), 1.0) << i->objectName().toStdString();
    EXPECT_EQ(i->property("transform").value<QQmlListReference>().count(), 0) << i->objectName().toStdString();
  }
  screenshot("first-frame", std::chrono::milliseconds(0));
}

// The key store is read while the window is being built, so the window's first frame already
// holds the sign-in form rather than the start-up splash. Launched without a link: nothing
// waits on the event loop for it before the window.
TEST_F(ShellEndToEnd, TheWindowsFirstFrameHoldsTheSignInForm) {
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  options.keyStore = keyStore;
  ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
  window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
  ASSERT_NE(window, nullptr);
  shell = tarn::shell::AppShell::instance();
  // -1: not drawn yet; else whether the form was there. The UI thread waits while the render
  // thread synchronises, so the items can be looked at from there.
  auto first = std::make_shared<std::atomic<int>>(-1);
  QQuickWindow* w = window;
  QObject::connect(
      window, &QQuickWindow::beforeSynchronizing, window,
      [first, w] {
        if (first->load() < 0) first->store(visibleItem(w->contentItem(), "signin-screen") ? 1 : 0);
      },
      Qt::DirectConnection);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(waitUntil([&] { return first->load() >= 0; }));
  EXPECT_EQ(first->load(), 1);
  EXPECT_EQ(location(), "/login");
}

// The account's server goes away: the home shell says so in its status strip, whether it went
// while the app ran or before the app restored the session of a server that is gone.
TEST_F(ShellEndToEnd, AServerGoneWhileSignedInShowsInTheStatusStrip) {
  auto gone = std::make_unique<tarn::test::DevServerProcess>();
  const QString base = gone->baseUrl();
  start({signInLink(base)});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(shell->status()->property("netState").toString(), "online");
  EXPECT_EQ(visibleItem(window->contentItem(), "status-strip-reconnecting"), nullptr);

  // Gone while running: the next request of the account meets no server.
  gone.reset();
  auto request = shell->accountServices().mainClients().main->request(QStringLiteral("GET"), base + "/api/v1/version");
  EXPECT_ANY_THROW(tarn::test::runTask(std::move(request)));
  QQuickItem* strip = nullptr;
  EXPECT_TRUE(
      waitUntil([&] { return (strip = visibleItem(window->contentItem(), "status-strip-reconnecting")) != nullptr; },
                std::chrono::seconds(15)));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->property("message").toString(), "The server cannot be reached. Trying again…");
  EXPECT_EQ(location(), "/home");
  screenshot("home-server-gone");

  // The next run restores the session of the server that is gone: signed in, and told so.
  engine = std::make_unique<QQmlApplicationEngine>();
  start({});
  ASSERT_TRUE(at("/home")) << location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "status-strip-reconnecting") != nullptr; },
                        std::chrono::seconds(15)));
  // The section moves down below the strip rather than under it.
  QQuickItem* section = item("shell-section-calls");
  QQuickItem* shown = visibleItem(window->contentItem(), "status-strip-reconnecting");
  ASSERT_NE(section, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_GE(section->mapToScene(QPointF(0, 0)).y(), shown->mapToScene(QPointF(0, shown->height())).y() - 0.5);
}

// A key store that fails the first write (a keyring prompt not answered yet) or holds an item
// that is not the vault's JSON: the sign-in still works, the user is told what waits, and the
// stored item is left as it was. Once the store takes writes, the sign-in is saved in it and the
// notice goes; a damaged item stays as it is.
TEST_F(ShellEndToEnd, AKeyStoreThatCannotKeepTheSignInIsNamedAndTheRunGoesOn) {
  const auto vault = tarn::core::VaultAttributes::primary();
  using Fault = tarn::core::MemoryKeyStore::Fault;
  const char* notSaved =
      "Waiting for the system key store (it may be asking for your password). Your sign-in is kept in memory and "
      "saved as soon as it answers.";
  struct Case {
    const char* name;
    std::optional<QString> item;
    Fault writes;
    const char* notice;
  } cases[] = {
      {"write-refused", std::nullopt, Fault::fail, notSaved},
      {"write-unanswered", std::nullopt, Fault::hang, notSaved},  // ends after the store's 5 s bound
      {"damaged-item", QStringLiteral("{not json"), Fault::none,
       "The saved data in the system key store could not be read. It is left as it is; this run keeps your sign-in in "
       "memory only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
    if (c.item) keyStore->put(vault, tarn::core::kVaultItemKey, *c.item);
    keyStore->setWriteFault(vault, c.writes);
    engine = std::make_unique<QQmlApplicationEngine>();
    start({signInLink(server.baseUrl())});
    ASSERT_TRUE(at("/login"));
    submitSignIn("demo@example.com", "demo");
    ASSERT_TRUE(at("/home")) << location().toStdString();
    QQuickItem* notice = item("store-notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("message").toString(), QString::fromUtf8(c.notice));
    EXPECT_EQ(textOf("shell-account"), "demo@example.com");
    EXPECT_EQ(keyStore->writes(), 0);
    EXPECT_EQ(keyStore->item(vault, tarn::core::kVaultItemKey), c.item);
    screenshot(c.name);

    // The user answers the keyring's prompt.
    keyStore->setWriteFault(vault, Fault::none);
    if (c.writes == Fault::none) continue;
    EXPECT_TRUE(waitUntil([&] { return !showsNow("store-notice"); }, std::chrono::seconds(60)));
    const auto saved = keyStore->item(vault, tarn::core::kVaultItemKey);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("velk.acct.a1.session"));
    EXPECT_TRUE(saved->contains("demo@example.com"));
    screenshot((QByteArray(c.name) + "-saved").constData());
  }
  // A damaged item is never written over.
  EXPECT_EQ(keyStore->writes(), 0);
}

// The key store does not answer when the app starts (its password prompt waits for the user):
// the window says what waits; once the user answers, the saved session is back, signed in.
TEST_F(ShellEndToEnd, ASavedSessionBehindAKeyStorePromptComesBackOnceTheUserAnswers) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(waitUntil([&] { return stored("velk.acct.a1.session").has_value(); }));

  using Fault = tarn::core::MemoryKeyStore::Fault;
  for (const auto& a : {tarn::core::VaultAttributes::primary(), tarn::core::VaultAttributes::fallback()})
    keyStore->setReadFault(a, Fault::hang);
  engine = std::make_unique<QQmlApplicationEngine>();
  start({});
  QQuickItem* notice = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (notice = visibleItem(window->contentItem(), "store-notice")); },
                        std::chrono::seconds(30)));
  EXPECT_EQ(notice->property("message").toString(),
            "Waiting for the system key store (it may be asking for your password). Your sign-in and settings are "
            "kept in memory and saved as soon as it answers.");
  EXPECT_FALSE(tarn::auth::isSignedIn(shell->auth().state()));
  screenshot("store-waiting");

  for (const auto& a : {tarn::core::VaultAttributes::primary(), tarn::core::VaultAttributes::fallback()})
    keyStore->setReadFault(a, Fault::none);
  keyStore->endHungCalls();
  ASSERT_TRUE(waitUntil([&] { return location() == "/home"; }, std::chrono::seconds(90))) << location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return !showsNow("store-notice"); }));
  EXPECT_TRUE(tarn::auth::hasUserSession(shell->auth().state()));
  screenshot("store-answered");
}

// The store notice comes late (the key store's prompt waits for the user) while the pointer is
// on the page: it floats over the page's top instead of pushing the page down under the pointer,
// and takes its place once the pointer leaves the page.
TEST_F(ShellEndToEnd, ALateStoreNoticeDoesNotMoveThePageUnderThePointer) {
  using Fault = tarn::core::MemoryKeyStore::Fault;
  for (const auto& a : {tarn::core::VaultAttributes::primary(), tarn::core::VaultAttributes::fallback()})
    keyStore->setReadFault(a, Fault::hang);
  start({});
  window->resize(1440, 860);
  QQuickItem* page = item("app-root");
  ASSERT_NE(page, nullptr);
  const auto top = [&] { return page->mapToScene(QPointF(0, 0)).y(); };
  QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "store-notice") != nullptr; },
                        std::chrono::seconds(30)));
  QQuickItem* notice = item("store-notice");
  ASSERT_TRUE(steady(QStringLiteral("store-notice")));
  EXPECT_EQ(top(), 0);
  screenshot("store-notice-over-the-page");

  // The pointer goes to the notice: the page makes room below it.
  QTest::mouseMove(window, notice->mapToScene(QPointF(notice->width() / 2, notice->height() / 2)).toPoint());
  EXPECT_TRUE(waitUntil([&] { return std::abs(top() - notice->height()) < 0.5; })) << top();
  screenshot("store-notice-settled");
  // Narrow, the notice wraps (nothing of it cut) and the page stays below all of it.
  window->resize(420, 800);
  QTest::mouseMove(window, notice->mapToScene(QPointF(notice->width() / 2, 4)).toPoint());
  EXPECT_TRUE(waitUntil([&] { return std::abs(top() - notice->height()) < 0.5; })) << top();
  QQuickItem* words = notice->findChild<QQuickItem*>(QStringLiteral("tarn-status-strip-message"));
  ASSERT_NE(words, nullptr);
  EXPECT_TRUE(
      waitUntil([&] { return !words->property("truncated").toBool() && words->property("lineCount").toInt() > 1; }));
  EXPECT_GT(notice->height(), 40);
  screenshot("store-notice-settled-420");

  for (const auto& a : {tarn::core::VaultAttributes::primary(), tarn::core::VaultAttributes::fallback()})
    keyStore->setReadFault(a, Fault::none);
  keyStore->endHungCalls();
  EXPECT_TRUE(waitUntil([&] { return !showsNow("store-notice"); }, std::chrono::seconds(90)));
  EXPECT_TRUE(waitUntil([&] { return top() == 0; }));
}

TEST_F(ShellEndToEnd, AboutShowsTheProductAndGoesBackByKeyboard) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  // The server's branding names the window, and About names the product as the title does, with
  // the app's own icon.
  ASSERT_TRUE(waitUntil([&] { return window->title() == "Velk Demo"; }));
  for (const Qt::Key back : {Qt::Key_Escape, Qt::Key_Left}) {
    SCOPED_TRACE(back);
    ASSERT_TRUE(tabTo("shell-about"));
    key(Qt::Key_Space);
    ASSERT_TRUE(at("/about"));
    EXPECT_EQ(textOf("about-product"), "Velk Demo");
    EXPECT_EQ(textOf("about-version"), "Version " + shell->texts()->appVersion());
    QQuickItem* icon = item("about-icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(waitUntil([&] { return icon->property("status").toInt() == 1; }));  // Image.Ready
    EXPECT_EQ(icon->property("source").toUrl(), QUrl("qrc:/Tarn/tarnphone.svg"));
    if (back == Qt::Key_Escape) screenshot("about-product");
    key(back, back == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
    ASSERT_TRUE(at("/home")) << location().toStdString();
  }
  // Nothing to go back to: the keys do nothing.
  key(Qt::Key_Escape);
  EXPECT_EQ(location(), "/home");
}

// The world scripts/run starts, its server without branding of its own: the product is
// TarnPhone on the sign-in logo, in the window title and on About, with the app's own icon.
class DemoWorldShell : public tarn::test::SignInWindowTest {
 protected:
  DemoWorldShell() : SignInWindowTest({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}) {
    shotPrefix = QStringLiteral("shell-world");
  }
};

TEST_F(DemoWorldShell, TheSignInLogoTheTitleAndAboutNameOneProduct) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Once the server's branding was read and taken in.
  auto* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(tarn::test::runTask(container->future(tarn::shell::serverBrandingProvider))
                .value_or(tarn::shell::ServerBranding{})
                .productName,
            QString());
  tarn::test::drainEvents();
  EXPECT_EQ(window->title(), "TarnPhone");
  EXPECT_EQ(tarn::core::productNameOverride(), std::nullopt);
  ASSERT_TRUE(shown("brand-mark"));
  EXPECT_FALSE(showsNow("brand-logo"));
  QAccessibleInterface* mark = QAccessible::queryAccessibleInterface(item("brand-mark"));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->text(QAccessible::Name), "TarnPhone");
  screenshot(QStringLiteral("signin"));
  click("signin-about");
  ASSERT_TRUE(at("/about"));
  EXPECT_EQ(textOf("about-product"), "TarnPhone");
  QQuickItem* icon = item("about-icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->property("source").toUrl(), QUrl("qrc:/Tarn/tarnphone.svg"));
  screenshot(QStringLiteral("about"));
}

// The pages that hold a picture's crop screen (the messages, the own status page), the window
// closed while the status page still shows: nothing they bind to is read after it is gone.
TEST_F(ShellEndToEnd, ClosingTheWindowWritesNoQmlErrors) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  click("shell-tab-messages");
  ASSERT_NE(item("shell-section-messages"), nullptr);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat/room-ops/details")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/details")));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(at(QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(shown("my-status-page"));
  ASSERT_TRUE(settle());
  // As the host ends: the window closes, the loop ends, then the app is taken apart.
  const LogLines log;
  window->close();
  tarn::test::spin();
  tarn::platform::endRequestsInFlight();
  engine.reset();
  tarn::test::spin();
  EXPECT_FALSE(log.contains("TypeError"));
  EXPECT_FALSE(log.contains("AvatarCropSheet.qml"));
}

TEST_F(ShellEndToEnd, ANarrowHeaderKeepsItsActionsInTheOverflowMenu) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_NE(item("shell-about"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "shell-overflow"), nullptr);  // wide: all in the header

  window->resize(420, 800);
  QQuickItem* more = item("shell-overflow");
  ASSERT_NE(more, nullptr);
  for (const char* hidden : {"shell-about", "shell-add-account", "shell-account"})
    EXPECT_EQ(visibleItem(window->contentItem(), QLatin1String(hidden)), nullptr) << hidden;
  QAccessibleInterface* named = QAccessible::queryAccessibleInterface(more);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text(QAccessible::Name).toStdString(), "More");
  EXPECT_EQ(named->role(), QAccessible::Button);

  // By pointer: the account, About and Add account.
  click("shell-overflow");
  QQuickItem* account = item("shell-overflow-account");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->property("text").toString(), "demo@example.com");
  EXPECT_EQ(account->property("text").toString(), shell->accounts()->loginName());
  EXPECT_EQ(textOf("shell-overflow-about"), "About");
  EXPECT_EQ(textOf("shell-overflow-add-account"), "Add account");
  for (const char* entry : {"shell-overflow-about", "shell-overflow-add-account"}) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(QLatin1String(entry)));
    ASSERT_NE(a, nullptr) << entry;
    EXPECT_EQ(a->text(QAccessible::Name), textOf(QLatin1String(entry))) << entry;
    EXPECT_EQ(a->role(), QAccessible::MenuItem) << entry;
  }
  screenshot("home-overflow-narrow");
  click("shell-overflow-about");
  ASSERT_TRUE(at("/about"));
  click("page-back");
  ASSERT_TRUE(at("/home"));

  // By keyboard: the button opens the menu, the arrows pick, Return chooses, Esc closes.
  ASSERT_TRUE(tabTo("shell-overflow"));
  key(Qt::Key_Space);
  QQuickItem* add = item("shell-overflow-add-account");
  ASSERT_NE(add, nullptr);
  key(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "shell-overflow-add-account") == nullptr; }));
  EXPECT_EQ(location(), "/home");
  key(Qt::Key_Space);
  add = item("shell-overflow-add-account");
  ASSERT_NE(add, nullptr);
  for (int i = 0; i < 4 && !add->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
  ASSERT_TRUE(add->property("highlighted").toBool());
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(shell->accounts()->addingAccount());
}

// The section's header: its actions in a 48 px row, the title below them in the large style,
// wrapped to at most four lines and cut, narrow and wide; the strip below moves with it.
TEST_F(ShellEndToEnd, TheSectionHeaderKeepsItsActionsInA48PxRowAboveATitleOfUpToFourLines) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  QQuickItem* strip = item("shell-top-strip");
  ASSERT_NE(strip, nullptr);
  const auto inStrip = [&](const char* name) { return item(QLatin1String(name))->mapToItem(strip, QPointF(0, 0)); };
  struct Case {
    int width;
    const char* title;
    int lines;
    bool cut;
  };
  const QString longTitle = QStringLiteral("A section whose title is far longer than any window is wide ").repeated(12);
  for (const Case& c : {Case{1440, nullptr, 1, false}, Case{420, nullptr, 1, false}, Case{420, "long", 4, true},
                        Case{1440, "long", 4, true}}) {
    window->resize(c.width, 800);
    strip->setProperty("title", c.title ? longTitle : QStringLiteral("Calls"));
    ASSERT_TRUE(settle());
    QQuickItem* title = item("shell-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(inStrip("shell-title").y(), 48) << c.width;
    EXPECT_EQ(title->property("lineCount").toInt(), c.lines) << c.width;
    EXPECT_EQ(title->property("truncated").toBool(), c.cut) << c.width;
    EXPECT_LE(inStrip("shell-title").x() + title->width(), strip->width()) << c.width;
    // The actions sit in the row above the title, never beside it.
    QQuickItem* signOut = item("shell-sign-out");
    const QPointF at = inStrip("shell-sign-out");
    EXPECT_GE(at.y(), 0) << c.width;
    EXPECT_LE(at.y() + signOut->height(), 48) << c.width;
    // What follows the header starts below its title.
    QQuickItem* status = item("shell-status-strip");
    if (status) {
      EXPECT_GE(status->y(), title->mapToItem(strip, QPointF(0, title->height())).y()) << c.width;
    }
    screenshot(
        QStringLiteral("section-header-%1-%2").arg(c.width).arg(c.title ? "long" : "short").toLatin1().constData());
  }
  strip->setProperty("title", longTitle);
  screenshotsAtBothWidths("section-header-long");
}

// Signing in and going through the home sections with the keyboard alone, in a wide window
// (the rail: Up and Down) and a narrow one (the bottom bar: Left and Right). The arrows move
// the focus along the tabs and open nothing; Space or Return opens the focused one. The tabs
// tell assistive technology their role, name and which one is open.
TEST_F(ShellEndToEnd, SignInAndTheHomeSectionsByKeyboardAlone) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(focused("signin-server")) << focusName().toStdString();
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-email"));
  typeKeys(QStringLiteral("demo@example.com"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-password"));
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_NE(item("shell-section-calls"), nullptr);

  QStringList tabs;
  for (const auto& tab : tarn::shell::FeatureRegistry::instance().tabs()) tabs.append(tab.id);
  ASSERT_EQ(tabs, (QStringList{"calls", "messages", "people", "keypad"}));
  const QStringList labels = {"Calls", "Messages", "People", "Keypad"};
  const struct {
    int width;
    Qt::Key next, previous;
  } frames[] = {{1200, Qt::Key_Down, Qt::Key_Up}, {420, Qt::Key_Right, Qt::Key_Left}};
  int open = 0;
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.width);
    window->resize(frame.width, 800);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tabTo("shell-tab-" + tabs[open])) << focusName().toStdString();
    for (int step = 1; step <= tabs.size(); ++step) {
      const int to = (open + 1) % tabs.size();
      key(frame.next);
      ASSERT_TRUE(focused("shell-tab-" + tabs[to])) << focusName().toStdString();
      EXPECT_NE(item("shell-section-" + tabs[open]), nullptr);  // moving opens nothing
      key(step % 2 ? Qt::Key_Space : Qt::Key_Return);
      ASSERT_NE(item("shell-section-" + tabs[to]), nullptr) << tabs[to].toStdString();
      EXPECT_TRUE(waitUntil([&] { return textOf("shell-title") == labels[to]; }))
          << textOf("shell-title").toStdString();
      EXPECT_TRUE(focused("shell-tab-" + tabs[to]));  // the focus stays on the tab
      open = to;
      for (int i = 0; i < tabs.size(); ++i) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item("shell-tab-" + tabs[i]));
        ASSERT_NE(a, nullptr) << tabs[i].toStdString();
        EXPECT_EQ(a->role(), QAccessible::PageTab) << tabs[i].toStdString();
        // The tabs also say their count (the calls tab's missed calls and messages), on the
        // bottom bar and on the rail alike.
        const int count =
            item("home-screen")->property("home").value<QObject*>()->property("badges").toMap().value(tabs[i]).toInt();
        EXPECT_EQ(a->text(QAccessible::Name),
                  count > 0 ? QStringLiteral("%1, %2").arg(labels[i]).arg(count) : labels[i]);
        EXPECT_EQ(bool(a->state().selected), i == open) << tabs[i].toStdString();
        EXPECT_TRUE(a->state().focusable) << tabs[i].toStdString();
      }
    }
    // Back one, then the previous tab opens again by Return.
    key(frame.previous);
    const int back = (open + tabs.size() - 1) % tabs.size();
    ASSERT_TRUE(focused("shell-tab-" + tabs[back]));
    key(Qt::Key_Return);
    ASSERT_NE(item("shell-section-" + tabs[back]), nullptr);
    open = back;
    EXPECT_TRUE(waitUntil([&] { return stored("velk.last_shell_tab") == tabs[back]; }));
  }
  screenshot("home-keyboard-narrow");
}

// The first start, narrow and wide, light and dark: the form and the header fit the window,
// and every header action is reachable (in the header, or in the overflow menu when narrow).
// Screenshots: tarn-shell-first-<signin|home>-<width>-<light|dark>.png.
TEST_F(ShellEndToEnd, FirstStartNarrowAndWideInLightAndDark) {
  auto& theme = tarn::design::TarnThemeQml::instance();
  const std::shared_ptr<void> restore(nullptr, [&theme](void*) { theme.setDark(false); });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  const auto inside = [&](const QString& name) {
    QQuickItem* i = item(name);
    if (!i) return false;
    const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    return r.left() >= 0 && r.right() <= window->width() && r.top() >= 0 && r.bottom() <= window->height();
  };
  const QList<int> widths = {420, 1440};
  for (const bool dark : {false, true}) {
    theme.setDark(dark);
    for (int width : widths) {
      SCOPED_TRACE(width);
      window->resize(width, 900);
      ASSERT_TRUE(settle());
      for (const char* name : {"signin-server", "signin-password", "signin-submit", "signin-sso", "signin-about"})
        EXPECT_TRUE(inside(QLatin1String(name))) << name;
      screenshot(QStringLiteral("first-signin-%1-%2").arg(width).arg(dark ? "dark" : "light").toLatin1().constData(),
                 std::chrono::milliseconds(150));
    }
  }
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  for (const bool dark : {false, true}) {
    theme.setDark(dark);
    for (int width : widths) {
      SCOPED_TRACE(width);
      window->resize(width, 900);
      ASSERT_TRUE(settle());
      const bool narrow = width < 720;
      EXPECT_TRUE(inside("shell-sign-out"));
      EXPECT_EQ(visibleItem(window->contentItem(), "shell-overflow") != nullptr, narrow);
      if (!narrow)
        for (const char* name : {"shell-account", "shell-about", "shell-add-account"})
          EXPECT_TRUE(inside(QLatin1String(name))) << name;
      else
        EXPECT_TRUE(inside("shell-overflow"));
      screenshot(QStringLiteral("first-home-%1-%2").arg(width).arg(dark ? "dark" : "light").toLatin1().constData(),
                 std::chrono::milliseconds(150));
    }
  }
}

TEST_F(ShellEndToEnd, TheServersTextsReachTheSignInScreen) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  QQuickItem* serverField = item("signin-server");
  ASSERT_NE(serverField, nullptr);
  // The server overrides the server field's hint; the texts it leaves alone stay the shipped ones.
  EXPECT_TRUE(waitUntil([&] {
    return serverField->property("placeholderText").toString() ==
           "Your Velk Demo server, for example demo.velk.example";
  })) << serverField->property("placeholderText").toString().toStdString();
  EXPECT_EQ(textOf("signin-title"), "Sign in");
  screenshot("signin-server-texts");

  // Signed in, the profile's regional formats are loaded.
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  EXPECT_TRUE(waitUntil([] { return tarn::core::regionCode() == QStringLiteral("GB"); }));
  EXPECT_EQ(tarn::core::currencyCode(), QStringLiteral("GBP"));
  EXPECT_EQ(tarn::core::numberFormatStyle(), QStringLiteral("1,234.56"));
  click("shell-sign-out");
  ASSERT_TRUE(at("/login"));
  EXPECT_TRUE(waitUntil([] { return !tarn::core::regionCode(); }));
  // A new sign-in page: the server's texts still hold.
  QQuickItem* again = item("signin-server");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->property("placeholderText").toString(), "Your Velk Demo server, for example demo.velk.example");
}

TEST_F(ShellEndToEnd, ATextsRouteThatFailsKeepsTheShippedTexts) {
  server.setState({{"i18n.mode", "error"}});
  const LogLines log;
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  auto asked = [&] {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == "/api/v1/i18n/en") return true;
    return false;
  };
  ASSERT_TRUE(waitUntil(asked));
  EXPECT_TRUE(waitUntil([&] { return log.contains("[l10n] no server texts for en"); }));
  tarn::test::drainEvents();
  QQuickItem* serverField = item("signin-server");
  ASSERT_NE(serverField, nullptr);
  EXPECT_EQ(serverField->property("placeholderText").toString(), "For example phone.example.com");
  EXPECT_EQ(textOf("signin-title"), "Sign in");
}

// The app lock, by pointer and by keyboard: turned on in its settings page it does not lock
// at once; the app locks when it comes back from being away (its window minimised), not when
// another window only took the focus;
// while locked nothing of the shell shows, Tab stays on the lock screen and Esc does not
// dismiss it; a wrong password keeps it locked with the failure line and empties the field,
// the right one unlocks. No password reaches the log.
// Screenshots: tarn-shell-app-lock-<settings|screen>-<width>-<light|dark>.png.
TEST_F(ShellEndToEnd, AppLockTurnedOnLocksAndUnlocksByPointerAndByKeyboard) {
  auto& theme = tarn::design::TarnThemeQml::instance();
  const std::shared_ptr<void> restore(nullptr, [&theme](void*) { theme.setDark(false); });
  const LogLines log;
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(shell->navigation()->push("/settings/app-lock"));
  ASSERT_TRUE(at("/settings/app-lock"));
  ASSERT_NE(item("app-lock-settings-page"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "placeholder-page"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-timeout"), nullptr);  // off: no delay to choose
  tarn::shell::AppLockView* lock = tarn::shell::AppLockView::instance();
  ASSERT_NE(lock, nullptr);

  click("app-lock-enabled");
  EXPECT_TRUE(waitUntil([&] { return stored("velk.app_lock.enabled") == QStringLiteral("true"); }));
  click("app-lock-timeout-immediately");
  EXPECT_TRUE(waitUntil([&] { return stored("velk.app_lock.timeout") == QStringLiteral("immediately"); }));
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-screen"), nullptr);
  EXPECT_FALSE(lock->locked());
  screenshotsAtBothWidths("app-lock-settings");

  const auto onlyTheLockScreen = [&] {
    QQuickItem* root = visibleItem(window->contentItem(), "app-root");
    return item("app-lock-screen") != nullptr && root == nullptr &&
           visibleItem(window->contentItem(), "app-lock-settings-page") == nullptr;
  };
  const auto unlocked = [&] {
    return visibleItem(window->contentItem(), "app-lock-screen") == nullptr &&
           visibleItem(window->contentItem(), "app-lock-settings-page");
  };

  focusElsewhereAndBack();
  tarn::test::drainEvents();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(lock->locked());
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-screen"), nullptr);

  // By pointer.
  awayAndBack();
  ASSERT_TRUE(waitUntil(onlyTheLockScreen));
  EXPECT_TRUE(focused("app-lock-password")) << focusName().toStdString();
  EXPECT_EQ(textOf("app-lock-title"), "Unlock Velk Demo");
  EXPECT_EQ(textOf("app-lock-account"), "Enter the password of demo@example.com to unlock.");
  key(Qt::Key_Escape);
  EXPECT_TRUE(onlyTheLockScreen());
  EXPECT_EQ(location(), "/settings/app-lock");
  for (int i = 0; i < 6; ++i) {
    key(Qt::Key_Tab);
    QQuickItem* f = window->activeFocusItem();
    ASSERT_NE(f, nullptr);
    bool inside = false;
    for (QQuickItem* p = f; p && !inside; p = p->parentItem()) inside = p->objectName() == u"app-lock-screen";
    EXPECT_TRUE(inside) << f->objectName().toStdString();
  }
  screenshotsAtBothWidths("app-lock-screen");
  type("app-lock-password", "nope-7Qx");
  click("app-lock-unlock");
  ASSERT_TRUE(waitUntil([&] { return lockFailureShown(); }));
  EXPECT_EQ(textOf("app-lock-password"), "");
  EXPECT_TRUE(onlyTheLockScreen());
  screenshot("app-lock-screen-wrong-password");
  type("app-lock-password", "demo");
  click("app-lock-unlock");
  ASSERT_TRUE(waitUntil(unlocked));
  EXPECT_EQ(location(), "/settings/app-lock");
  EXPECT_NE(visibleItem(window->contentItem(), "app-root"), nullptr);

  // By keyboard.
  awayAndBack();
  ASSERT_TRUE(waitUntil(onlyTheLockScreen));
  ASSERT_TRUE(focused("app-lock-password")) << focusName().toStdString();
  typeKeys(QStringLiteral("nope7Qx"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return lockFailureShown(); }));
  EXPECT_TRUE(focused("app-lock-password")) << focusName().toStdString();
  EXPECT_EQ(textOf("app-lock-password"), "");
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(unlocked));

  // A call while locked gets the screen for its own panel; the shell stays hidden.
  awayAndBack();
  ASSERT_TRUE(waitUntil(onlyTheLockScreen));
  lock->setCallActivity(true);
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "app-lock-screen") == nullptr; }));
  EXPECT_EQ(visibleItem(window->contentItem(), "app-root"), nullptr);
  EXPECT_TRUE(lock->locked());
  lock->setCallActivity(false);
  ASSERT_TRUE(waitUntil(onlyTheLockScreen));
  // Signing out from the lock screen unlocks.
  click("app-lock-sign-out");
  ASSERT_TRUE(at("/login"));
  EXPECT_FALSE(lock->locked());
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-screen"), nullptr);

  int logins = 0;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("path").toString() == "/api/v1/auth/login") ++logins;
  EXPECT_EQ(logins, 5);  // the sign-in and the four checks
  EXPECT_TRUE(waitUntil([&] { return server.state().value("auth.logout_count").toInt() >= 2; }));
  EXPECT_FALSE(log.contains("nope-7Qx"));
  EXPECT_FALSE(log.contains("nope7Qx"));
}

// The computer's own unlock (a PAM service of the test's that asks for a password): the lock
// screen asks by itself once it is drawn and shows the computer's question; a wrong answer
// leaves it locked with the failure line and asks no more by itself; "Unlock" asks again; a
// cancel shows no failure; the right answer unlocks. No answer reaches the log.
// Screenshots: tarn-shell-app-lock-device-<width>-<light|dark>.png.
TEST_F(ShellEndToEnd, TheComputersUnlockIsAskedOnceByItselfAndAgainOnUnlock) {
  QTemporaryDir pam;
  {
    QFile check(pam.filePath("check"));
    ASSERT_TRUE(check.open(QIODevice::WriteOnly));
    check.write(
        "#!/bin/sh\nIFS= read -r -d '' answer 2>/dev/null || IFS= read -r answer\n[ \"$answer\" = \"letmein\" ]\n");
    check.close();
    check.setPermissions(check.permissions() | QFileDevice::ExeOwner);
    QFile service(pam.filePath("tarnphone"));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write("auth required pam_exec.so expose_authtok quiet " + check.fileName().toUtf8() +
                  "\naccount required pam_permit.so\n");
  }
  const QString dir = pam.path();
  testOverrides = [dir] {
    return std::vector<tarn::platform::Override>{tarn::platform::deviceAuthServiceProvider.overrideWithValue(
        tarn::platform::DeviceAuthService{QStringLiteral("tarnphone"), dir})};
  };
  auto& theme = tarn::design::TarnThemeQml::instance();
  const std::shared_ptr<void> restore(nullptr, [&theme](void*) { theme.setDark(false); });
  const LogLines log;
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  tarn::shell::AppLockView* lock = tarn::shell::AppLockView::instance();
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->deviceUnlock());
  lock->setEnabled(true);
  lock->setTimeout(QStringLiteral("immediately"));
  ASSERT_TRUE(waitUntil([&] { return stored("velk.app_lock.timeout") == QStringLiteral("immediately"); }));
  const auto asked = [&] {
    QQuickItem* field = visibleItem(window->contentItem(), "app-lock-password");
    return field && lock->asking() && focused("app-lock-password");
  };

  awayAndBack();
  ASSERT_TRUE(waitUntil(asked));            // by itself, after the first frame
  EXPECT_EQ(lock->question(), "Password");  // the field's label
  EXPECT_EQ(textOf("app-lock-account"), "Unlock with the password or fingerprint of your account on this computer.");
  EXPECT_NE(visibleItem(window->contentItem(), "app-lock-cancel"), nullptr);
  screenshotsAtBothWidths("app-lock-device");
  // A wrong answer by keyboard: locked, the failure line, and no new question by itself.
  typeKeys(QStringLiteral("guess-5Zq"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return lockFailureShown(); }));
  EXPECT_TRUE(waitUntil([&] { return !lock->authenticating(); }));
  EXPECT_TRUE(lock->locked());
  EXPECT_FALSE(lock->asking());
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-password"), nullptr);
  // "Unlock" asks again; a cancel leaves it locked without a failure line.
  click("app-lock-unlock");
  ASSERT_TRUE(waitUntil(asked));
  click("app-lock-cancel");
  ASSERT_TRUE(waitUntil([&] { return !lock->authenticating(); }));
  EXPECT_TRUE(lock->locked());
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-failure"), nullptr);
  // The right answer by keyboard unlocks.
  click("app-lock-unlock");
  ASSERT_TRUE(waitUntil(asked));
  typeKeys(QStringLiteral("letmein"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !lock->locked(); }));
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-screen"), nullptr);
  EXPECT_FALSE(log.contains("guess-5Zq"));
  EXPECT_FALSE(log.contains("letmein"));
}

// The settings page by keyboard: the switch has the focus, Space turns the lock on, the
// arrows and Space choose the delay. The next run with the stored session starts locked, and
// unlocks by keyboard. A server policy that requires the lock locks at sign-in even with the
// setting off, and the switch then stays on.
TEST_F(ShellEndToEnd, AppLockSettingsByKeyboardTheNextRunStartsLockedAndThePolicyLocks) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(shell->navigation()->push("/settings/app-lock"));
  ASSERT_NE(item("app-lock-settings-page"), nullptr);
  ASSERT_TRUE(focused("app-lock-enabled")) << focusName().toStdString();
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return stored("velk.app_lock.enabled") == QStringLiteral("true"); }));
  ASSERT_TRUE(tabTo("app-lock-timeout-immediately")) << focusName().toStdString();
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("app-lock-timeout-oneMinute")) << focusName().toStdString();
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return stored("velk.app_lock.timeout") == QStringLiteral("oneMinute"); }));
  EXPECT_TRUE(item("app-lock-timeout-oneMinute")->property("selected").toBool());
  EXPECT_FALSE(item("app-lock-timeout-fiveMinutes")->property("selected").toBool());
  // Away for less than a minute: still open.
  awayAndBack();
  tarn::test::drainEvents();
  ASSERT_TRUE(settle());
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-screen"), nullptr);
  EXPECT_NE(visibleItem(window->contentItem(), "app-lock-settings-page"), nullptr);

  // The next run: signed in from the stored session, and locked.
  engine = std::make_unique<QQmlApplicationEngine>();
  start({});
  ASSERT_NE(item("app-lock-screen"), nullptr);
  EXPECT_TRUE(waitUntil([&] { return at("/home"); }));
  EXPECT_EQ(visibleItem(window->contentItem(), "app-root"), nullptr);
  ASSERT_TRUE(focused("app-lock-password")) << focusName().toStdString();
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "app-lock-screen") == nullptr; }));
  ASSERT_NE(item("home-screen"), nullptr);

  // Setting off, policy on: the sign-in locks.
  ASSERT_TRUE(shell->navigation()->push("/settings/app-lock"));
  ASSERT_TRUE(focused("app-lock-enabled"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return stored("velk.app_lock.enabled") == QStringLiteral("false"); }));
  EXPECT_EQ(visibleItem(window->contentItem(), "app-lock-timeout"), nullptr);
  server.setState({{"app_lock.required", true}});
  click("page-back");
  click("shell-sign-out");
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_NE(item("app-lock-screen"), nullptr);
  EXPECT_TRUE(tarn::shell::AppLockView::instance()->required());
  type("app-lock-password", "demo");
  click("app-lock-unlock");
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "app-lock-screen") == nullptr; }));
  ASSERT_TRUE(shell->navigation()->push("/settings/app-lock"));
  QQuickItem* toggle = item("app-lock-enabled");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->property("value").toBool());
  EXPECT_FALSE(toggle->isEnabled());
  QQuickItem* note = item("app-lock-required");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->property("message").toString(), "Your organisation requires the app lock, so it stays on.");
  screenshot("app-lock-settings-required");
}

// The host's accessibility answers reach the theme of the running app (this platform's glass is
// tonal whatever they say).
TEST_F(ShellEndToEnd, TheHostsAccessibilityAnswersReachTheTheme) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QString::fromLatin1(tarn::shell::kAccessibilityChannelName);
  struct Restore {
    tarn::platform::ChannelHub& hub;
    QString channel;
    ~Restore() {
      hub.setMethodHandler(channel, {});
      tarn::design::TarnThemeQml::instance().setReduceTransparency(false);
      tarn::design::TarnThemeQml::instance().setNativeGlass(false);
    }
  } restore{hub, channel};
  auto& theme = tarn::design::TarnThemeQml::instance();
  ASSERT_FALSE(theme.reduceTransparency());
  const QString before = theme.glassStyleName();
  hub.setMethodHandler(channel, [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    co_return QVariant(method == u"reduceTransparency");
  });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  EXPECT_TRUE(waitUntil([&] { return theme.reduceTransparency(); }));
  EXPECT_FALSE(theme.nativeGlass());
  EXPECT_EQ(theme.glassStyleName(), before);
}

// The desktop options' headset switch starts and stops the headset's buttons in the running app.
TEST_F(ShellEndToEnd, TheHeadsetSwitchStartsAndStopsTheHeadsetButtons) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QString::fromLatin1(tarn::desktop::kHeadsetChannelName);
  struct Restore {
    tarn::platform::ChannelHub& hub;
    QString channel;
    ~Restore() { hub.setMethodHandler(channel, {}); }
  } restore{hub, channel};
  QStringList host;
  hub.setMethodHandler(channel, [&host](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    host.append(method);
    co_return QVariant(method == u"start");
  });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  ASSERT_TRUE(waitUntil([&] { return host.contains("start"); }));
  const std::shared_ptr<tarn::desktop::DesktopExtras> extras =
      tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::desktopExtrasProvider);
  ASSERT_NE(extras, nullptr);
  tarn::desktop::DesktopPrefs prefs = extras->prefs();
  prefs.headset = false;
  tarn::test::runTask(extras->save(prefs));
  ASSERT_TRUE(waitUntil([&] { return host.endsWith("stop"); })) << host.join(", ").toStdString();
  const qsizetype stopped = host.size();
  prefs.hotkeys = !prefs.hotkeys;  // another option: the headset stays off
  tarn::test::runTask(extras->save(prefs));
  prefs.headset = true;
  tarn::test::runTask(extras->save(prefs));
  ASSERT_TRUE(waitUntil([&] { return host.size() > stopped && host.mid(stopped).contains("start"); }))
      << host.join(", ").toStdString();
  EXPECT_EQ(host.mid(stopped).first(), "start") << host.join(", ").toStdString();
}

// The features of the running app learn that they run on the desktop; a container without the
// entry point's overrides says otherwise.
TEST_F(ShellEndToEnd, TheEntryPointTellsTheFeaturesTheyRunOnTheDesktop) {
  tarn::platform::ProviderContainer plain;
  EXPECT_FALSE(plain.read(tarn::shell::isDesktopProvider));
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  ASSERT_NE(tarn::platform::ViewModel::defaultContainer(), nullptr);
  EXPECT_TRUE(tarn::platform::ViewModel::defaultContainer()->read(tarn::shell::isDesktopProvider));
  // Started by hand, with no login item to say otherwise.
  tarn::test::spin();
  EXPECT_FALSE(tarn::platform::ViewModel::defaultContainer()->read(tarn::shell::launchedAtLoginProvider));
}

// A start at login is known from the command line, or from the host's login item when the
// command line does not say so.
TEST_F(ShellEndToEnd, AStartAtLoginIsKnownFromTheCommandLine) {
  start({QStringLiteral("--autostart"), signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  EXPECT_TRUE(tarn::platform::ViewModel::defaultContainer()->read(tarn::shell::launchedAtLoginProvider));
}

TEST_F(ShellEndToEnd, AStartAtLoginIsKnownFromTheLoginItem) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QStringLiteral("com.quorvane.velk/login_item");
  struct Restore {
    tarn::platform::ChannelHub& hub;
    QString channel;
    ~Restore() { hub.setMethodHandler(channel, {}); }
  } restore{hub, channel};
  hub.setMethodHandler(channel, [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method == u"launchedAtLogin") co_return true;
    throw tarn::platform::ChannelNotImplemented(QStringLiteral("com.quorvane.velk/login_item"), method);
  });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  EXPECT_TRUE(waitUntil(
      [] { return tarn::platform::ViewModel::defaultContainer()->read(tarn::shell::launchedAtLoginProvider); }));
}

// Every reader of links in the run's container gets them: the sign-in link the app was launched
// with, and the sign-in and onboarding links that arrive while it runs (no other kind).
TEST_F(ShellEndToEnd, TheContainerCarriesTheRunsLinks) {
  const QString launchLink = signInLink(server.baseUrl());
  start({launchLink});
  ASSERT_TRUE(at("/login"));
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  const std::optional<QUrl> launched = tarn::test::runTask(container->read(tarn::admin::initialLinkGetterProvider)());
  ASSERT_TRUE(launched.has_value());
  EXPECT_EQ(*launched, QUrl(launchLink));

  QList<QUrl> heard;
  const std::function<void()> unsubscribe =
      container->read(tarn::admin::incomingLinksProvider)([&heard](const QUrl& link) { heard.append(link); });
  const QString onboard = QStringLiteral("velk://onboard?server=%1&token=velka_DemoOnboardGood0000001f627")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())));
  shell->navigation()->links().handleIncoming(onboard);
  shell->navigation()->links().handleIncoming(QStringLiteral("velk://about"));
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard.first(), QUrl(onboard));
  unsubscribe();
  shell->navigation()->links().handleIncoming(launchLink);
  EXPECT_EQ(heard.size(), 1);
}

// The run's caller lookup reads the signed-in account's phonebooks.
TEST_F(ShellEndToEnd, TheRunsCallerLookupFindsASavedContactOfTheAccount) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  const tarn::core::CallerIdentityLookup lookup = container->read(tarn::core::callerIdentityProvider);
  const std::optional<tarn::core::CallerIdentity> found =
      tarn::test::runTask(lookup(tarn::core::CallParty{QStringLiteral("+41 44 000 20 20"), QString()}));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, QStringLiteral("Dana Delivery"));
}

// A request the app started and that still waits when the shell ends meets its 401 after the
// shell's store is gone: it reads the tokens from the store it shares and ends with that 401.
TEST_F(ShellEndToEnd, ARequestStillWaitingWhenTheShellEndsMeetsItsRefusalAfterIt) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  // A route the home screen does not read, refused late once whatever the token.
  const QString route = QStringLiteral("/api/v1/chat/archives");
  server.addFault(QJsonObject{{"path", route}, {"status", 401}, {"delay_ms", 400}, {"count", 1}});
  const std::shared_ptr<tarn::platform::HttpClient> client = shell->accountServices().mainClients().main;
  QCoro::Task<tarn::platform::Response> waiting = client->request(QStringLiteral("GET"), server.baseUrl() + route);
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value(QStringLiteral("path")).toString() == route) return true;
    return false;
  }));
  engine.reset();
  shell = nullptr;
  try {
    tarn::test::runTask(std::move(waiting));
    FAIL() << "the refresh cannot run once the shell is gone";
  } catch (const tarn::platform::HttpException& e) {
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->statusCode, 401);
  }
}

#include "shell_e2e_test.moc"

TEST_F(ShellEndToEnd, TheSignedInAppOpensItsEventsSocketAndAMandatoryUpdateCoversIt) {
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"app_min_version", "999.0"}}}});
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  EXPECT_TRUE(gone("mandatory-update-screen"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  // One events socket for the account, subscribed to the configuration topic.
  ASSERT_TRUE(waitUntil([&] {
    const QJsonArray sockets = server.control("GET", QStringLiteral("events/sockets")).toArray();
    return sockets.size() == 1 && sockets[0].toObject().value("topics").toArray().contains(QJsonValue("config"));
  }));
  // The server demands a newer version: the gate covers the app, and says which.
  QQuickItem* gate = item("mandatory-update-screen");
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(shell->status()->mandatoryUpdate());
  EXPECT_EQ(shell->status()->updateVersion(), QStringLiteral("999.0"));
  EXPECT_TRUE(shell->texts()->text("app.update.required_message", 0, {{"version", "999.0"}}).contains("999.0"));
  screenshot("mandatory-update");
  // Signing out closes the socket.
  tarn::test::runTask(tarn::platform::ViewModel::defaultContainer()
                          ->read(tarn::auth::authControllerProvider)
                          ->signOutLocally(std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return server.control("GET", QStringLiteral("events/sockets")).toArray().isEmpty(); }))
      << QJsonDocument(server.control("GET", QStringLiteral("events/sockets")).toArray()).toJson().toStdString();
}

// A newer version the server only recommends shows on the status strip; "later" in its sheet
// hides it, and it stays hidden through a new check (until the snooze ends, which the holder's
// test covers).
TEST_F(ShellEndToEnd, AnOptionalUpdateShowsOnTheStripUntilLater) {
  server.giveASilentLine();
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"app_recommended_version", "999.1"}}}});
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_TRUE(shown("status-strip-update"));
  EXPECT_FALSE(shell->status()->mandatoryUpdate());
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("mandatory-update-screen")), nullptr);
  click("status-strip-update");
  ASSERT_TRUE(shown("update-card"));
  // No page to open from the server's versions alone.
  EXPECT_FALSE(item("update-now")->isEnabled());
  screenshot("optional-update");
  click("update-later");
  ASSERT_TRUE(gone("update-card"));
  ASSERT_TRUE(gone("status-strip-update"));
  ASSERT_TRUE(waitUntil([&] { return stored("velk.update_state").value_or(QString()).contains("999.1"); }));
  auto& check = tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::core::updateCheckProvider);
  EXPECT_EQ(tarn::test::runTask(check.run(false, true)), tarn::core::UpdateCheckOutcome::notStoreBuild);
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("status-strip-update")), nullptr);
}

// A write made while the server is away waits in the outbox, the home shell says so, and it is
// sent once the server answers again.
TEST_F(ShellEndToEnd, AWriteMadeWhileTheServerIsAwayWaitsOnTheStatusStripUntilItIsSent) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  ASSERT_NO_FATAL_FAILURE(takeServerAway());
  auto client = shell->accountServices().mainClients().main;
  auto send = client->request(QStringLiteral("POST"), server.baseUrl() + "/api/v1/chat/rooms/room-ops/messages",
                              tarn::platform::RequestBody(QJsonObject{{"body", "hello"}, {"client_id", "c1"}}));
  const tarn::platform::Response queued = tarn::test::runTask(std::move(send));
  EXPECT_EQ(queued.data.toObject()["id"].toString(), "pending:c1");

  QQuickItem* line = item("outbox-pending-all");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->property("text").toString(), "1 change waits to be sent");
  screenshot("home-outbox-waiting");

  server.clearRequests();
  server.setAvailable(true);
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "outbox-pending-all") == nullptr; },
                        std::chrono::seconds(20)));
  bool sent = false;
  for (const QJsonValue& v : server.requests())
    if (v.toObject()["path"].toString() == "/api/v1/chat/rooms/room-ops/messages") sent = true;
  EXPECT_TRUE(sent);
  // The room holds it once.
  const QJsonArray last =
      QJsonDocument::fromJson(
          server.plain("GET", "/api/v1/chat/rooms/room-ops/messages?limit=5", {}, server.signIn()).body)
          .object()
          .value("items")
          .toArray();
  int held = 0;
  for (const QJsonValue& v : last) held += v.toObject().value("body").toString() == u"hello" ? 1 : 0;
  EXPECT_EQ(held, 1);
}

// The stand-in server provisions a line whose SIP server's name does not resolve: the status
// strip says at once that calls cannot reach the user and why, and leads to the readiness page,
// whose line card says why and tries again.
TEST_F(ShellEndToEnd, ALineThatCannotRegisterShowsInTheStatusStripAndTheReadinessPage) {
  auto& theme = tarn::design::TarnThemeQml::instance();
  const std::shared_ptr<void> restore(nullptr, [&theme](void*) { theme.setDark(false); });
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  submitSignIn("demo@example.com", "demo");
  ASSERT_TRUE(at("/home"));
  QQuickItem* strip = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (strip = visibleItem(window->contentItem(), "status-strip-line")) != nullptr; },
                        std::chrono::seconds(40)));
  EXPECT_EQ(strip->property("message").toString(), "Calls can't reach you");
  EXPECT_EQ(strip->property("actionLabel").toString(), "Fix");
  EXPECT_EQ(strip->property("hint").toString(), "The phone server's name was not found");
  screenshot("home-line-problem");

  // By pointer to the readiness page: the failed connection's cause is the last error.
  click("status-strip-line");
  ASSERT_TRUE(at("/readiness"));
  ASSERT_TRUE(waitUntil([&] { return item("readiness-line-card") && item("readiness-line-card")->isVisible(); }));
  EXPECT_EQ(textOf("readiness-line-problem"), "The phone server's name was not found");
  EXPECT_EQ(textOf("readiness-line-last-error"), "Last error: connect: nameNotFound");
  EXPECT_EQ(textOf("readiness-line-server"), "Server: " + server.baseUrl());
  EXPECT_EQ(textOf("readiness-line-transport"), "Transport: WSS");
  EXPECT_FALSE(textOf("readiness-line-last-attempt").endsWith(": -"));
  EXPECT_EQ(visibleItem(window->contentItem(), "phone-reenrol"), nullptr);  // a user sign-in needs no re-enrolment
  for (const bool dark : {false, true}) {
    theme.setDark(dark);
    for (const int width : {420, 1440}) {
      window->resize(width, 900);
      screenshot(QStringLiteral("readiness-line-%1-%2").arg(width).arg(dark ? "dark" : "light").toLatin1().constData(),
                 std::chrono::milliseconds(150));
    }
  }

  // By keyboard: the retry starts a fresh attempt and Esc goes back home.
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  const auto attemptAt = [&] { return container->read(tarn::call::phoneControllerProvider).lastAttemptAt; };
  const auto before = attemptAt();
  ASSERT_TRUE(before);
  // The next attempt is told from this one by its time: the clock has to have moved on.
  ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTimeUtc() > *before; }));
  ASSERT_TRUE(tabTo("readiness-line-retry"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return attemptAt() && *attemptAt() > *before; }));
  key(Qt::Key_Escape);
  EXPECT_TRUE(at("/home"));
}
