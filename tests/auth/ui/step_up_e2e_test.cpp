// Step-up re-authentication in the whole app against the stand-in server, in a real window:
// signed in on the home screen, a protected action asks through the shell; the dialog is
// passed by keyboard alone (a wrong password first) and by pointer (with the one-time code),
// cancelled by Esc and by its button, and a press outside does not close it; a policy that
// cannot be read shows the toast. Screenshots (light and dark, 420 and 1440 wide) go to /tmp,
// or TARN_SCREENSHOT_DIR (tarn-stepup-*.png).
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/accounts/key_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::waitUntil;

namespace {

QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visibleItem(child, name)) return found;
  return nullptr;
}

// The answer of one protected action, once it has one.
struct Outcome {
  bool done = false;
  bool passed = false;
};

QCoro::Task<void> askFor(tarn::auth::StepUpPrompter* prompter, QPointer<QQuickItem> page, bool forced,
                         std::shared_ptr<Outcome> out) {
  // Named before it is awaited: a lambda turned into a std::function inside the co_await would
  // be destroyed twice by GCC 12, releasing the page's QPointer reference twice.
  QCoro::Task<bool> asked = prompter->ensure([page] { return page && page->isVisible(); }, forced);
  out->passed = co_await std::move(asked);
  out->done = true;
}

class StepUpEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    engine.reset();
    tarn::design::TarnThemeQml::instance().setDark(false);
    tarn::test::spin();
  }
  void start() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("server"), server.baseUrl());
    tarn::shell::AppStartOptions options;
    options.singleInstance = false;
    options.keyStore = keyStore;
    options.arguments = {QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)};
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    shell = tarn::shell::AppShell::instance();
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
    ASSERT_TRUE(waitUntil(
        [&] { return item("signin-server") && !item("signin-server")->property("text").toString().isEmpty(); }));
    tarn::auth::SignInScreenState& form = shell->signInState();
    form.setEmail(QStringLiteral("demo@example.com"));
    form.setPassword(QStringLiteral("demo"));
    ASSERT_TRUE(tarn::test::runTask(form.signIn()));
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
    ASSERT_NE(item("home-screen"), nullptr);
    tarn::test::spin(std::chrono::milliseconds(450));
  }
  // A protected action of the home screen asks for a step-up.
  std::shared_ptr<Outcome> protectedAction(bool forced = false) {
    auto out = std::make_shared<Outcome>();
    tarn::platform::detach(askFor(&shell->stepUp(), item("home-screen"), forced, out),
                           QStringLiteral("[test] step-up"));
    return out;
  }
  bool answered(const std::shared_ptr<Outcome>& out) {
    return waitUntil([&] { return out->done; }, std::chrono::seconds(10));
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = visibleItem(window->contentItem(), name)) != nullptr; });
    return found;
  }
  bool shown(const QString& name) { return item(name) != nullptr; }
  bool gone(const QString& name) {
    return waitUntil([&] { return visibleItem(window->contentItem(), name) == nullptr; });
  }
  QString textOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  bool focused(const QString& name) {
    return waitUntil([&] { return window->activeFocusItem() && window->activeFocusItem()->objectName() == name; },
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
  bool tabTo(const QString& name) {
    for (int i = 0; i < 8; ++i) {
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
    clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
  }
  void screenshot(const QString& name) {
    tarn::test::spin(std::chrono::milliseconds(350));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("TARN_SCREENSHOT_DIR", QStringLiteral("/tmp"));
    ASSERT_TRUE(image.save(QStringLiteral("%1/tarn-stepup-%2.png").arg(dir, name)));
  }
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
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
  QQuickWindow* window = nullptr;
  tarn::shell::AppShell* shell = nullptr;
};

}  // namespace

TEST_F(StepUpEndToEnd, PassesThePromptByKeyboardAlone) {
  start();
  auto out = protectedAction();
  ASSERT_TRUE(shown("stepup-dialog"));
  // The keyboard starts in the password field; this policy takes no code.
  ASSERT_TRUE(focused("stepup-password"));
  EXPECT_EQ(textOf("stepup-password"), "");
  EXPECT_TRUE(visibleItem(window->contentItem(), "stepup-code") == nullptr);
  screenshots("password");
  // A wrong password first: the dialog stays, says so, and keeps what was typed.
  typeKeys(QStringLiteral("wrong-pw"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("stepup-error"));
  EXPECT_TRUE(waitUntil(
      [&] { return item("stepup-error")->property("message").toString() == "The password is not correct."; }));
  EXPECT_FALSE(out->done);
  screenshots("wrong-password");
  ASSERT_TRUE(focused("stepup-password"));
  for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("demo"));
  // Tab reaches the buttons; Space on "confirm" sends.
  ASSERT_TRUE(tabTo("stepup-confirm"));
  key(Qt::Key_Space);
  ASSERT_TRUE(answered(out));
  EXPECT_TRUE(out->passed);
  EXPECT_TRUE(gone("stepup-dialog"));
  EXPECT_EQ(counter("step_up.verify_count"), 2);
  // Within the window the next protected action goes on without a dialog or a request.
  const int reads = counter("step_up.policy_count");
  auto again = protectedAction(true);
  ASSERT_TRUE(answered(again));
  EXPECT_TRUE(again->passed);
  EXPECT_EQ(counter("step_up.policy_count"), reads);
}

TEST_F(StepUpEndToEnd, PassesThePromptByPointerWithTheCode) {
  start();
  server.setState(QJsonObject{
      {"step_up.policy", QJsonObject{{"required", false}, {"totp", true}, {"password", true}, {"code", "246810"}}}});
  // Not required by the server, but forced by the action.
  auto out = protectedAction(true);
  ASSERT_TRUE(shown("stepup-dialog"));
  ASSERT_TRUE(shown("stepup-code"));
  EXPECT_FALSE(item("stepup-confirm")->isEnabled());
  screenshots("code");
  click("stepup-code");
  ASSERT_TRUE(focused("stepup-code"));
  typeKeys(QStringLiteral("135790"));
  click("stepup-confirm");
  EXPECT_TRUE(waitUntil([&] {
    return shown("stepup-error") &&
           item("stepup-error")->property("message").toString() == "The authentication code is not correct.";
  }));
  click("stepup-code");
  for (int i = 0; i < 6; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("246810"));
  click("stepup-confirm");
  ASSERT_TRUE(answered(out));
  EXPECT_TRUE(out->passed);
  EXPECT_TRUE(gone("stepup-dialog"));
}

TEST_F(StepUpEndToEnd, CancellingByEscOrButtonStopsTheActionAndClearsTheField) {
  start();
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "button" : "Esc");
    auto out = protectedAction();
    ASSERT_TRUE(shown("stepup-dialog"));
    ASSERT_TRUE(focused("stepup-password"));
    EXPECT_EQ(textOf("stepup-password"), "");  // nothing left from the last time
    typeKeys(QStringLiteral("half-typed"));
    // A press outside the dialog's box does nothing.
    clickAt(QPointF(8, 8));
    EXPECT_TRUE(shown("stepup-dialog"));
    EXPECT_FALSE(out->done);
    if (byButton)
      click("stepup-cancel");
    else
      key(Qt::Key_Escape);
    ASSERT_TRUE(answered(out));
    EXPECT_FALSE(out->passed);
    EXPECT_TRUE(gone("stepup-dialog"));
    EXPECT_EQ(shell->stepUp().dialog(), nullptr);
  }
  EXPECT_EQ(counter("step_up.verify_count"), 0);
}

TEST_F(StepUpEndToEnd, APolicyThatCannotBeReadShowsTheToast) {
  start();
  server.setState(QJsonObject{{"step_up.status", 503}});
  auto out = protectedAction(true);
  ASSERT_TRUE(answered(out));
  EXPECT_FALSE(out->passed);
  ASSERT_TRUE(shown("tarn-toast-message"));
  EXPECT_EQ(textOf("tarn-toast-message"), "Could not confirm that it's you. Try again.");
  EXPECT_TRUE(visibleItem(window->contentItem(), "stepup-dialog") == nullptr);
  screenshots("failed");
}
