// The shell's frame end to end: the root chain and the overlays, the narrow and wide layouts and
// their headers, the server's branding and texts, the first frame, page transitions, About, and
// the home sections by keyboard alone.
#include "tests/shell/shell_e2e_fixture.h"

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
        const int count = item("home-screen")
                              ->property("home")
                              .value<QObject*>()
                              ->property("notices")
                              .value<QObject*>()
                              ->property("badges")
                              .toMap()
                              .value(tabs[i])
                              .toInt();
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
