// The app lock end to end, and what the entry point wires for the run: the host's accessibility
// answers, the headset buttons, the start at login, the run's links and caller lookup, and a
// request still waiting when the shell ends.
#include "tests/shell/shell_e2e_fixture.h"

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
