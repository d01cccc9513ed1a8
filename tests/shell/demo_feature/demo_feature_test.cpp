// A feature that lives in one folder: its registration (demo_feature.cpp) gives the app a home
// tab, a route and texts; the running app, signed in to the stand-in server, shows the tab with
// its section, routes to its page, and the feature's REST call runs on the account's client.
#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/router/router.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/routes.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_texts.h"
#include "tests/shell/demo_feature/demo_api.h"
#include "tests/shell/demo_feature/demo_session.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

#include <QtCore/QUrlQuery>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using tarn::test::waitUntil;

namespace {

void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) collect(child, name, out);
}

class DemoFeature : public ::testing::Test {
 protected:
  void TearDown() override {
    // What the app still waits for ends while the app is whole.
    tarn::platform::endRequestsInFlight();
    engine.reset();
    tarn::test::spin();
  }
  void startSignedIn() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("server"), server.baseUrl());
    tarn::shell::AppStartOptions options;
    options.singleInstance = false;
    options.keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
    options.arguments = {QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)};
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shell = tarn::shell::AppShell::instance();
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
    click("link-signin-confirm");  // the sign-in link asks before it sets the server
    item("signin-email")->setProperty("text", QStringLiteral("demo@example.com"));
    item("signin-password")->setProperty("text", QStringLiteral("demo"));
    click("signin-submit");
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  }
  // Signed in through the controller: these cases are about what the session part hears.
  void startSignedInDirectly() {
    tarn::shell::AppStartOptions options;
    options.singleInstance = false;
    options.keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    shell = tarn::shell::AppShell::instance();
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
    tarn::test::runTask(
        shell->auth().signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(30)));
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    const bool shown = waitUntil([&] {
      QList<QQuickItem*> all;
      collect(window->contentItem(), name, all);
      for (QQuickItem* i : all)
        if (i->isVisible()) found = i;
      return found != nullptr;
    });
    return shown ? found : nullptr;
  }
  void click(const QString& name) {
    ASSERT_NE(item(name), nullptr) << name.toStdString();
    QQuickItem* target = nullptr;
    ASSERT_TRUE(tarn::test::waitSteady(window, name, &target));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
  }

  // With a second user to add as another account.
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
  QQuickWindow* window = nullptr;
  tarn::shell::AppShell* shell = nullptr;
};

}  // namespace

TEST(DemoFeatureRegistration, ItsRouteTabAndTextsReachTheShellsTables) {
  const auto& registry = tarn::shell::FeatureRegistry::instance();
  bool routed = false;
  for (const auto& r : tarn::shell::appRoutes())
    if (r.path == "/demo") routed = r.page == "qrc:/demo/DemoPage.qml";
  EXPECT_TRUE(routed);
  // Between the messages (20) and the people (30).
  QStringList ids;
  for (const auto& t : registry.tabs()) ids.append(t.id);
  EXPECT_EQ(ids.indexOf("demo"), ids.indexOf("messages") + 1);
  EXPECT_EQ(ids.indexOf("demo") + 1, ids.indexOf("people"));
  EXPECT_EQ(registry.texts().text("app.demo.tab", "de-AT"), "Vorführung");
  EXPECT_EQ(registry.texts().text("app.demo.tab", "fr"), "Demo");
  // Not part of the sign-in family: signed out it leads to the sign-in.
  EXPECT_EQ(tarn::shell::shellRedirect({tarn::auth::AuthSignedOut{}}, *tarn::platform::Location::parse("/demo")),
            "/login");
}

TEST(DemoFeatureRegistration, ItsSessionPartStartsBetweenTheLinkQueueAndThePhone) {
  QStringList ids;
  for (const auto& part : tarn::shell::FeatureRegistry::instance().run().sessionParts()) ids.append(part.id);
  ASSERT_TRUE(ids.contains("demo")) << ids.join(' ').toStdString();
  EXPECT_LT(ids.indexOf("admin.onboarding-links"), ids.indexOf("demo"));
  EXPECT_LT(ids.indexOf("demo"), ids.indexOf("call"));
}

// The running app makes the part with its container, puts in the part's overrides, tells it
// of the sign-in, the lifecycle and the sign-out, and destroys it with the shell.
TEST_F(DemoFeature, ItsSessionPartIsToldOfTheSignInAndTheSignOut) {
  QStringList& log = tarn::demo::demoSessionLog();
  log.clear();
  startSignedInDirectly();
  const QString account = shell->accountServices().activeAccountId().value_or(QString());
  ASSERT_FALSE(account.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return log.contains("signedIn " + account); })) << log.join(", ").toStdString();
  EXPECT_EQ(log.first(), "made");
  EXPECT_EQ(log.count("made"), 1);
  EXPECT_EQ(log.count("signedIn " + account), 1);
  // Once the window is up, and only once.
  ASSERT_TRUE(waitUntil([&] { return log.contains("windowShown"); })) << log.join(", ").toStdString();
  EXPECT_EQ(log.count("windowShown"), 1);
  EXPECT_EQ(tarn::platform::ViewModel::defaultContainer()->read(tarn::demo::demoNoteProvider), "from the demo part");

  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  const auto before = lifecycle.current();
  const auto away = before == tarn::platform::AppLifecycle::paused ? tarn::platform::AppLifecycle::hidden
                                                                   : tarn::platform::AppLifecycle::paused;
  lifecycle.post(away);
  lifecycle.post(before);
  EXPECT_TRUE(log.contains("lifecycle " + QString::number(static_cast<int>(away))));
  EXPECT_TRUE(log.contains("lifecycle " + QString::number(static_cast<int>(before))));

  shell->accounts()->signOut();
  ASSERT_TRUE(waitUntil([&] { return log.contains("signedOut"); }, std::chrono::seconds(30)))
      << log.join(", ").toStdString();
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
  EXPECT_EQ(log.count("signedOut"), 1);
  EXPECT_FALSE(log.contains("destroyed"));
  EXPECT_EQ(log.count("signedIn " + account), 1);

  engine.reset();
  EXPECT_EQ(log.last(), "destroyed");
}

// Adding an account ends the session until the new one signs in; going back to the first
// account is a switch.
TEST_F(DemoFeature, ItsSessionPartIsToldOfAnAddedAccountAndASwitchBack) {
  QStringList& log = tarn::demo::demoSessionLog();
  log.clear();
  startSignedInDirectly();
  const QString first = shell->accountServices().activeAccountId().value_or(QString());
  ASSERT_TRUE(waitUntil([&] { return log.contains("signedIn " + first); }));
  log.clear();
  ASSERT_TRUE(tarn::test::runTask(shell->auth().startAddAccount()));
  tarn::test::runTask(
      shell->auth().signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
  const QString second = shell->accountServices().activeAccountId().value_or(QString());
  ASSERT_NE(second, first);
  ASSERT_TRUE(waitUntil([&] { return log.contains("signedIn " + second); })) << log.join(", ").toStdString();
  EXPECT_EQ(log, (QStringList{"signedOut", "signedIn " + second}));

  log.clear();
  shell->accounts()->switchAccount(first);
  ASSERT_TRUE(waitUntil([&] { return log.contains("accountSwitched " + first); }, std::chrono::seconds(30)))
      << log.join(", ").toStdString();
  EXPECT_EQ(log, QStringList{"accountSwitched " + first});
}

TEST_F(DemoFeature, TheShellShowsItsTabAndRoutesToItsPage) {
  startSignedIn();
  QQuickItem* tab = item("shell-tab-demo");
  ASSERT_NE(tab, nullptr);
  click("shell-tab-demo");
  ASSERT_NE(item("shell-section-demo"), nullptr);
  ASSERT_NE(item("demo-section"), nullptr);
  EXPECT_EQ(item("shell-title")->property("text").toString(), "Demo");
  // The feature's own texts render like the catalogue's ({product} filled in).
  EXPECT_EQ(item("demo-open")->property("label").toString(), "Open the " + shell->texts()->productName() + " demo");
  click("demo-open");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/demo"; }));
  QQuickItem* page = item("demo-page");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("title").toString(), "Demo");

  // Its REST call, through the signed-in account's client chain.
  tarn::core::ApiClient api = shell->accountServices().apiClient();
  EXPECT_EQ(tarn::test::runTask(api.group<tarn::demo::DemoApi>().me()).displayName, "Demo User");
}
