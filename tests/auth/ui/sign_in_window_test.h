#pragma once
// The fixture of the window tests that start the whole app on its sign-in screen against the
// stand-in server: visible items found by object name, keys and clicks, focus, and screenshots
// in every look (light and dark, 420 and 1440 wide), named tarn-<shotPrefix>-*.png in the test's
// output folder (or TARN_SCREENSHOT_DIR). Every key, click and look-up first waits for the
// window to settle (layout, page transition), a click for its target to stop moving.
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/auth/auth_controller.h"
#include "app/auth/sign_in_records.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/router/router.h"
#include "app/platform/state/provider.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

namespace tarn::test {

class SignInWindowTest : public ::testing::Test {
 protected:
  SignInWindowTest() = default;
  // The stand-in server with more fixture folders over the demo ones.
  explicit SignInWindowTest(const QStringList& extraFixtureDirs) : server(extraFixtureDirs) {}
  void TearDown() override {
    // Whatever the app still waits for ends while the app is whole, so that no request's
    // coroutine is left suspended or resumed into parts already taken down.
    tarn::platform::endRequestsInFlight();
    engine.reset();
    tarn::design::TarnThemeQml::instance().setDark(false);
    tarn::test::spin();
  }
  // The app started with these command-line arguments, its window exposed.
  void launch(const QStringList& arguments) {
    tarn::shell::AppStartOptions options;
    options.singleInstance = singleInstance;
    if (singleInstance) options.userName = instanceUser;
    options.keyStore = keyStore;
    options.arguments = arguments;
    options.testOverrides = testOverrides;
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    if (afterStart) {
      ASSERT_NO_FATAL_FAILURE(afterStart());
    }
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shell = tarn::shell::AppShell::instance();
    // A sign-in link asks before it sets the server; the tests' own links are confirmed.
    for (const QString& a : arguments)
      if (tarn::auth::SignInLink::parse(QUrl(a))) {
        ASSERT_NO_FATAL_FAILURE(confirmLinkQuestion());
      }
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
    ASSERT_TRUE(tarn::test::waitFor("the server's address in the sign-in form", [&] {
      return item("signin-server") && !item("signin-server")->property("text").toString().isEmpty();
    }));
    ASSERT_TRUE(settle());
    // The link's sign-in shows its progress over the form until it is done, and the form puts the
    // keyboard in the server field once its first frame is out (or on the link's question): on
    // a busy machine both come late, and a click made before them meets nothing or loses its
    // focus.
    ASSERT_TRUE(tarn::test::waitFor("the sign-in form's first focus", [&] {
      return !showsNow("link-signin-progress") && (focusName() == "signin-server" || showsNow("link-signin-question"));
    }));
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
    ASSERT_TRUE(settle());
  }
  // The layout is done, no page is between pages, and the router's grow transition has ended.
  ::testing::AssertionResult settle() {
    return tarn::test::waitSettled(window, [&] {
      QQuickItem* grow = tarn::test::visibleItem(window->contentItem(), QStringLiteral("page-grow-transition"));
      return !grow || !grow->property("running").toBool();
    });
  }
  // The named control is shown and has stopped moving (a sheet slides in before it takes a click).
  ::testing::AssertionResult steady(const QString& name) {
    QQuickItem* found = nullptr;
    return tarn::test::waitSteady(window, name, &found);
  }
  QString location() const { return shell->router().location(); }
  bool at(const QString& path) {
    return !failed() &&
           tarn::test::waitUntil([&] { return shell->router().location() == path; }, std::chrono::seconds(15));
  }
  // Once a step has failed fatally the rest of the helpers do nothing, so a broken test ends in
  // moments instead of waiting out every limit after it (until ctest's timeout).
  static bool failed() { return ::testing::Test::HasFatalFailure(); }
  // Null when it did not show within the limit (absence is asked with showsNow). The limit is
  // the window helpers' generous one: a page that reads a long list may take many seconds on a
  // loaded machine.
  QQuickItem* item(const QString& name) {
    if (failed()) return nullptr;
    EXPECT_TRUE(settle());
    QQuickItem* found = nullptr;
    if (!tarn::test::waitUntil([&] { return (found = visibleItem(window->contentItem(), name)) != nullptr; },
                               std::chrono::seconds(30)))
      return nullptr;
    return found;
  }
  bool shown(const QString& name) { return item(name) != nullptr; }
  // Shown at this moment; `shown` waits for the control to come, so a check that a control is
  // absent asks this one.
  bool showsNow(const QString& name) { return visibleItem(window->contentItem(), name) != nullptr; }
  // Takes the stand-in server away. Once signed in the app reads its lock policy, and a policy
  // it could not read locks the app (the lock screen would cover what the test looks at): its
  // answer is awaited first.
  void takeServerAway() {
    if (shell && tarn::auth::hasUserSession(shell->auth().state())) {
      const tarn::core::AccountStore store = shell->accountServices().accountStore();
      ASSERT_TRUE(tarn::test::waitFor("the app lock's policy read", [&] {
        return tarn::test::runTask(store.read(store.key(QStringLiteral("app_lock.required")))).has_value();
      }));
    }
    server.setAvailable(false);
  }
  bool gone(const QString& name) {
    return !failed() && tarn::test::waitUntil([&] { return visibleItem(window->contentItem(), name) == nullptr; },
                                              std::chrono::seconds(30));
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
    return !failed() && tarn::test::waitUntil([&] {
      return window->activeFocusItem() && window->activeFocusItem()->objectName() == name;
    });
  }
  QString focusName() { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }
  // Waits until the toast shows exactly this text; a failure names what it showed instead.
  ::testing::AssertionResult toastSays(const QString& text,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (failed()) return ::testing::AssertionFailure() << "an earlier step failed";
    const QString name = QStringLiteral("tarn-toast-message");
    const auto shows = [&] {
      QQuickItem* toast = visibleItem(window->contentItem(), name);
      return toast ? toast->property("text").toString() : QString();
    };
    if (tarn::test::waitUntil([&] { return shows() == text; }, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the toast says \"" << shows().toStdString() << "\", not \""
                                         << text.toStdString() << "\"";
  }
  // The key the shown toast was given ("" without a toast or a key), read off the root overlay.
  QString toastKey() {
    QQuickItem* layer = visibleItem(window->contentItem(), QStringLiteral("tarn-overlay-layer"));
    QQuickItem* overlay = layer ? layer->parentItem() : nullptr;
    return overlay ? overlay->property("currentToastKey").toString() : QString();
  }
  // Gives the named control the keyboard as Tab would, then presses `k` on it.
  void pressOnFocused(const QString& name, Qt::Key k = Qt::Key_Return) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    target->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused(name)) << "the keyboard is at " << focusName().toStdString();
    key(k);
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (failed()) return;
    EXPECT_TRUE(settle());
    ASSERT_TRUE(tarn::test::waitActive(window));
    QTest::keyClick(window, k, m);
    // A user's pace between inputs (the input's own handling runs); what follows waits on its
    // own condition, as every step of these helpers does.
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void typeKeys(const QString& text) {
    if (failed()) return;
    EXPECT_TRUE(settle());
    ASSERT_TRUE(tarn::test::waitActive(window));
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // Tab (or Shift+Tab, `step` Key_Backtab) until the named control has the keyboard (at most
  // `presses` presses).
  bool tabTo(const QString& name, int presses = 12, Qt::Key step = Qt::Key_Tab) {
    for (int i = 0; i < presses; ++i) {
      if (focusName() == name) return true;
      key(step);
    }
    return focusName() == name;
  }
  void clickAt(QPointF scenePoint) {
    if (failed()) return;
    EXPECT_TRUE(settle());
    ASSERT_TRUE(tarn::test::waitActive(window));
    QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint.toPoint());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // Aimed once the control is laid out, has stopped moving, is enabled and not scrolled out of
  // its viewport, in the active window: after a resize a page may be built anew, a sheet slides
  // in, and on a busy machine the window's activation comes late, so a click aimed before would
  // meet nothing or give no keyboard focus. `where` is the point in the control's own coordinates
  // (its middle unless given).
  void clickOn(const QString& name, Qt::MouseButton button, const std::function<QPointF(QQuickItem*)>& where = {}) {
    if (failed()) return;
    EXPECT_TRUE(settle());
    QQuickItem* target = nullptr;
    ASSERT_TRUE(tarn::test::waitClickable(window, name, &target, std::chrono::seconds(30), where));
    const QPointF local = where ? where(target) : QPointF(target->width() / 2, target->height() / 2);
    const QPoint at = target->mapToScene(local).toPoint();
    QTest::mousePress(window, button, {}, at);
    // An item that took the press for itself outside the target (a panel still sliding away over
    // it, say) gets the click, not the target: the test fails here, naming the taker, rather
    // than at a later check that cannot tell why the click did nothing.
    const QString taker = tarn::test::pressTakenElsewhere(window, target);
    EXPECT_TRUE(taker.isEmpty()) << "the press on " << name.toStdString() << " went to " << taker.toStdString();
    QTest::mouseRelease(window, button, {}, at);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void click(const QString& name) { clickOn(name, Qt::LeftButton); }
  // Holds the pointer down at the point until `opens` shows (a long press's menu), then lifts it:
  // the hold lasts as long as the machine needs, not a guessed time.
  void pressAndHold(QPoint at, const QString& opens) {
    if (failed()) return;
    EXPECT_TRUE(settle());
    ASSERT_TRUE(tarn::test::waitActive(window));
    QTest::mouseMove(window, at);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    const bool opened = tarn::test::waitUntil([&] { return showsNow(opens); });
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(opened) << opens.toStdString() << " did not open while the pointer was held";
  }
  // The same, aimed at the middle of the named control once it stopped moving.
  void pressAndHold(const QString& name, const QString& opens) {
    QQuickItem* target = nullptr;
    ASSERT_TRUE(tarn::test::waitClickable(window, name, &target));
    pressAndHold(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint(), opens);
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
  // Once settled and the picture has stopped changing (fades, colour changes): two frames a frame
  // apart are the same, or `fade` has passed (a spinner never stops).
  void screenshot(const QString& name, std::chrono::milliseconds fade = std::chrono::milliseconds(350)) {
    EXPECT_TRUE(settle());
    QImage image = window->grabWindow();
    QElapsedTimer fading;
    fading.start();
    while (fading.elapsed() < fade.count()) {
      tarn::test::spin(std::chrono::milliseconds(16));
      QImage next = window->grabWindow();
      if (next == image) break;
      image = std::move(next);
    }
    ASSERT_FALSE(image.isNull());
    const QString dir = tarn::test::screenshotDir();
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
    EXPECT_TRUE(settle());
  }

  QString shotPrefix = QStringLiteral("window");
  // Replaces the run container's own overrides (a test's phone line, say).
  std::function<std::vector<tarn::platform::Override>()> testOverrides;
  // Runs as soon as runApp returns, before the test serves any event.
  std::function<void()> afterStart;
  // The hand-over between instances (off: tests run side by side), for this user name.
  bool singleInstance = false;
  std::optional<QString> instanceUser;
  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
  QQuickWindow* window = nullptr;
  tarn::shell::AppShell* shell = nullptr;
};

}  // namespace tarn::test
