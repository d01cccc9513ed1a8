// The shell's status end to end: a server gone, a key store that cannot keep the sign-in, the
// update offers and the gate, a write waiting for the server, a line that cannot register.
#include "tests/shell/shell_e2e_fixture.h"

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
