#pragma once
// The fixture of the window tests that start the whole app on its sign-in screen against the
// stand-in server: visible items found by object name, keys and clicks, focus, and screenshots
// in every look (light and dark, 420 and 1440 wide), named tarn-<shotPrefix>-*.png in /tmp or
// TARN_SCREENSHOT_DIR.
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/auth/auth_controller.h"
#include "app/auth/sign_in_records.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/key_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/router/router.h"
#include "app/platform/state/provider.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

namespace tarn::test {

inline QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visibleItem(child, name)) return found;
  return nullptr;
}

inline void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root || !root->isVisible()) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) allVisible(child, name, out);
}

class SignInWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine.reset();
    tarn::design::TarnThemeQml::instance().setDark(false);
    tarn::test::spin();
  }
  // The app started with these command-line arguments, its window exposed.
  void launch(const QStringList& arguments) {
    tarn::shell::AppStartOptions options;
    options.singleInstance = false;
    options.keyStore = keyStore;
    options.arguments = arguments;
    options.testOverrides = testOverrides;
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shell = tarn::shell::AppShell::instance();
    // A sign-in link asks before it sets the server; the tests' own links are confirmed.
    for (const QString& a : arguments)
      if (tarn::auth::SignInLink::parse(QUrl(a))) ASSERT_NO_FATAL_FAILURE(confirmLinkQuestion());
  }
  // Says yes to the question a sign-in link asks (none comes when a session was restored).
  void confirmLinkQuestion() {
    ASSERT_TRUE(tarn::test::waitUntil(
        [&] { return showsNow("link-signin-question") || tarn::auth::hasUserSession(shell->auth().state()); }));
    if (!showsNow("link-signin-question")) return;
    click("link-signin-confirm");
    ASSERT_TRUE(gone("link-signin-question"));
  }
  // Launched by a sign-in link to the stand-in server: the sign-in form, active, filled in.
  void start() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("server"), server.baseUrl());
    ASSERT_NO_FATAL_FAILURE(launch({QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)}));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return shell->router().location() == "/login"; }));
    ASSERT_TRUE(tarn::test::waitUntil(
        [&] { return item("signin-server") && !item("signin-server")->property("text").toString().isEmpty(); }));
    // The page transition settles before positions are compared or keys are sent.
    tarn::test::spin(std::chrono::milliseconds(450));
  }
  // start(), then signed in as the stand-in server's demo user, on the home screen.
  void startSignedIn() {
    ASSERT_NO_FATAL_FAILURE(start());
    tarn::auth::SignInScreenState& form = shell->signInState();
    form.setEmail(QStringLiteral("demo@example.com"));
    form.setPassword(QStringLiteral("demo"));
    ASSERT_TRUE(tarn::test::runTask(form.signIn()));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
    ASSERT_NE(item("home-screen"), nullptr);
    tarn::test::spin(std::chrono::milliseconds(450));
  }
  QString location() const { return shell->router().location(); }
  bool at(const QString& path) {
    return tarn::test::waitUntil([&] { return shell->router().location() == path; }, std::chrono::seconds(15));
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    tarn::test::waitUntil([&] { return (found = visibleItem(window->contentItem(), name)) != nullptr; });
    return found;
  }
  bool shown(const QString& name) { return item(name) != nullptr; }
  // Shown at this moment; `shown` waits for the control to come, so a check that a control is
  // absent asks this one.
  bool showsNow(const QString& name) { return visibleItem(window->contentItem(), name) != nullptr; }
  bool gone(const QString& name) {
    return tarn::test::waitUntil([&] { return visibleItem(window->contentItem(), name) == nullptr; });
  }
  QString textOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  QString noticeText(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("message").toString() : QString();
  }
  bool focused(const QString& name) {
    return tarn::test::waitUntil(
        [&] { return window->activeFocusItem() && window->activeFocusItem()->objectName() == name; },
        std::chrono::seconds(3));
  }
  QString focusName() { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window, k, m);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void typeKeys(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // Tab until the named control has the keyboard (at most `presses` presses).
  bool tabTo(const QString& name, int presses = 12) {
    for (int i = 0; i < presses; ++i) {
      if (focusName() == name) return true;
      key(Qt::Key_Tab);
    }
    return focusName() == name;
  }
  void clickAt(QPointF scenePoint) {
    tarn::test::spin(std::chrono::milliseconds(40));
    QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint.toPoint());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    // Positioners place items in the next polish: let a frame pass before aiming.
    tarn::test::spin(std::chrono::milliseconds(40));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // Drags with the pointer from `fromY` down the named item, in `steps` moves of `step` pixels
  // (a pull to refresh when it starts at the top of a list).
  void dragDown(const QString& name, qreal fromY, int steps, int step = 20) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    QPoint p = target->mapToScene(QPointF(target->width() / 2, fromY)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, p);
    for (int i = 0; i < steps; ++i) {
      p += QPoint(0, step);
      QTest::mouseMove(window, p);
      tarn::test::spin(std::chrono::milliseconds(16));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, p);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void clickAndType(const QString& name, const QString& text) {
    click(name);
    ASSERT_TRUE(focused(name)) << name.toStdString();
    typeKeys(text);
  }
  // After `settle`, so that a page transition has ended.
  void screenshot(const QString& name, std::chrono::milliseconds settle = std::chrono::milliseconds(350)) {
    tarn::test::spin(settle);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("TARN_SCREENSHOT_DIR", QStringLiteral("/tmp"));
    const QString path = QStringLiteral("%1/tarn-%2-%3.png").arg(dir, shotPrefix, name);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
  }
  // The step in every look: light and dark, narrow and wide.
  void screenshots(const QString& step) {
    const QSize before = window->size();
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 860);
        screenshot(QStringLiteral("%1-%2-%3").arg(step, dark ? "dark" : "light").arg(width));
      }
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
    window->resize(before);
    tarn::test::spin(std::chrono::milliseconds(100));
  }

  QString shotPrefix = QStringLiteral("window");
  // Replaces the run container's own overrides (a test's phone line, say).
  std::function<std::vector<tarn::platform::Override>()> testOverrides;
  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
  QQuickWindow* window = nullptr;
  tarn::shell::AppShell* shell = nullptr;
};

}  // namespace tarn::test
